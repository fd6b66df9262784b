#pragma once

// What the file format says a reader makes of any file content, byte by byte with the
// reference streams (tests/support): the result line a decryption gives, and the plain bytes
// it writes. The file targets compare the engine with it, whatever the lead-in block claims.

#include "format/file_format.h"
#include "format/header_mask.h"
#include "fuzz_support.h"
#include "vextrel/file_engine.h"
#include "vextrel/utf8_text.h"
#include "vextrel_file_reference.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vextrel::fuzz {

struct ExpectedReading {
    enum Line { processFailed, checkPassed, checkFailed } line;
    // Under the final name when the check passed, under the marked name beside it when it
    // failed; a process that failed leaves nothing, whether or not its output was opened.
    bool outputExists = false;
    std::vector<std::uint8_t> output;
};

// checkBlock is the engine's check-block size; a stored length of zero or less, or one within
// 100 bytes of the bytes done, never closes a block.
inline ExpectedReading readByTheFormat(std::span<const std::uint8_t> file, std::size_t steps,
                                       std::uint64_t checkBlock = kCheckBlockSize) {
    const ExpectedReading failed{ExpectedReading::processFailed, false, {}};
    if (file.size() < 64) {
        return failed;
    }
    std::string seed(64, '\0');
    for (std::size_t i = 0; i < 64; ++i) {
        seed[i] = static_cast<char>(file[i] ^ kHeaderMask[i]);
    }
    if (!isValidUtf8(seed) || file.size() == 64) {
        return failed;
    }
    test::ReferenceStreams streams(fixedPasswordHash().span(), seed, kDecryptTableMode, steps);
    std::uint64_t p = 0;
    std::size_t at = 64;
    std::vector<std::uint8_t> leadIn{streams.decipher(file[at++], p++)};
    const std::size_t leadInSize = 25 + leadIn[0];
    // The file must hold the lead-in block and at least one byte after it.
    if (file.size() - 64 <= leadInSize) {
        return failed;
    }
    while (leadIn.size() < leadInSize) {
        leadIn.push_back(streams.decipher(file[at++], p++));
    }
    std::uint64_t length = 0;
    for (std::size_t i = leadInSize - 8; i < leadInSize; ++i) {
        length = (length << 8) | leadIn[i];
    }
    const auto plainLength = static_cast<std::int64_t>(length);
    std::uint64_t bodyBytes = file.size() - at;
    if (plainLength > 0) {
        bodyBytes = std::min<std::uint64_t>(bodyBytes, static_cast<std::uint64_t>(plainLength));
    }
    ExpectedReading e{ExpectedReading::checkFailed, true, {}};
    // A block closes when it reaches checkBlock bytes with more than 100 of the stored length
    // still to come; one that does not close takes in the rest. The last block may be empty.
    std::vector<std::uint64_t> blocks;
    std::uint64_t open = 0;
    for (std::uint64_t i = 0; i < bodyBytes; ++i) {
        e.output.push_back(streams.decipher(file[at++], p++));
        ++open;
        const std::uint64_t done = i + 1;
        if (open == checkBlock && plainLength > 0 &&
            static_cast<std::uint64_t>(plainLength) > done &&
            static_cast<std::uint64_t>(plainLength) - done > 100) {
            blocks.push_back(open);
            open = 0;
        }
    }
    blocks.push_back(open);
    const std::span<const std::uint8_t> chainSeed(leadIn.data() + leadInSize - 24, 16);
    const CheckValue check = test::referenceCheckValue(chainSeed, leadIn, e.output, blocks);
    if (std::equal(check.begin(), check.end(), file.end() - 32)) {
        e.line = ExpectedReading::checkPassed;
    }
    return e;
}

} // namespace vextrel::fuzz
