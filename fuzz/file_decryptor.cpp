// The file decryptor on any file content, checked against the file format's reference reader
// (tests/support): the same result line, and the same output bytes, whatever the lead-in
// block claims. Streams are 1,024 bytes, so a few kilobytes already cross several stream
// generations.
#include "fuzz_support.h"
#include "test_files.h"
#include "vextrel/file_engine.h"
#include "vextrel/utf8_text.h"
#include "vextrel_file_reference.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <vector>

namespace {

using namespace vextrel;
namespace fs = std::filesystem;

constexpr std::size_t kSteps = 16;

struct Expected {
    enum { processFailed, checkPassed, checkFailed } line;
    bool outputExists = false;
    std::vector<std::uint8_t> output;
};

// What the format says a reader makes of this file.
Expected readByTheFormat(std::span<const std::uint8_t> file) {
    if (file.size() < 64) {
        return {Expected::processFailed, false, {}};
    }
    std::string seed(64, '\0');
    for (std::size_t i = 0; i < 64; ++i) {
        seed[i] = static_cast<char>(file[i] ^ Gearbox().hideHeaderStream()[i]);
    }
    if (!isValidUtf8(seed)) {
        return {Expected::processFailed, false, {}};
    }
    // The output was opened but holds nothing: it is removed, and nothing has the final name.
    Expected failedAfterOpen{Expected::processFailed, false, {}};
    if (file.size() == 64) {
        return failedAfterOpen;
    }
    test::ReferenceStreams streams(fuzz::fixedPasswordHash().span(), seed, kDecryptTableMode,
                                   kSteps);
    std::uint64_t p = 0;
    std::size_t at = 64;
    std::vector<std::uint8_t> leadIn{streams.decipher(file[at++], p++)};
    const std::size_t leadInSize = 25 + leadIn[0];
    // The file must hold the lead-in block and at least one byte after it.
    if (file.size() - 64 <= leadInSize) {
        return failedAfterOpen;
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
    Expected e{Expected::checkFailed, true, {}};
    for (std::uint64_t i = 0; i < bodyBytes; ++i) {
        e.output.push_back(streams.decipher(file[at++], p++));
    }
    const std::span<const std::uint8_t> chainSeed(leadIn.data() + leadInSize - 24, 16);
    // Small files hold one body check block.
    const CheckValue check = test::referenceCheckValue(chainSeed, leadIn, e.output, {bodyBytes});
    if (std::equal(check.begin(), check.end(), file.end() - 32)) {
        e.line = Expected::checkPassed;
    }
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FileEngineOptions options;
    options.pauseBetweenFiles = std::chrono::milliseconds(0);
    options.streamSteps = kSteps;
    static const FileEngine engine(options);

    const fs::path input = fuzz::ScratchFolder::path() / "input.vextrel";
    const fs::path target = fuzz::ScratchFolder::path() / "input";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::span<const std::uint8_t> file(data, size);
    const Expected expected = readByTheFormat(file);
    const std::string line = engine.chunkDecryptor(fuzz::fixedPasswordHash().span(), input, target);

    const std::string shownTarget = FileEngine::displayPath(target);
    switch (expected.line) {
    case Expected::processFailed:
        FUZZ_CHECK(line == std::string(kDecryptFailedLead) + FileEngine::displayPath(input) + ".");
        break;
    case Expected::checkPassed:
        FUZZ_CHECK(line == std::string(kSuccessLead) + shownTarget + " written.");
        break;
    case Expected::checkFailed:
        FUZZ_CHECK(line.starts_with(std::string(kCheckFailedLead) + shownTarget + " written, but"));
        break;
    }
    FUZZ_CHECK(fs::exists(target) == expected.outputExists);
    // A file whose decryption failed before any byte was written leaves no unfinished output.
    FUZZ_CHECK(!fs::exists(target.parent_path() / temporaryNameFor(target.filename(), 1)));
    if (expected.outputExists) {
        FUZZ_CHECK(test::readFile(target) == expected.output);
        fs::remove(target);
    }
    fs::remove(input);
    return 0;
}
