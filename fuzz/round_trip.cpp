// Any text and any file content encrypt and decrypt back to themselves. Byte 0 picks the
// stream length of the file round trip (bits 0-1), from generations of 32 usable bytes (a
// generation change every few bytes) to ones of 992; with bit 2, one digest, random or
// allocation call of the text's encryption or decryption fails (bits 3-4: which kind, bit 5:
// in the decryption, bits 6-7: which call, 1 to 4), and the text engine gives its failure
// message or the right result. The rest is the text and the file content.
#include "file_engine_tuning.h"
#include "file_lines.h"
#include "format/base64.h"
#include "fuzz_support.h"
#include "support/fault_points.h"
#include "test_files.h"
#include "vextrel/file_engine.h"
#include "vextrel/text_engine.h"
#include "vextrel/utf8_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <vector>

namespace {

using namespace vextrel;
namespace fs = std::filesystem;

struct TextFault {
    faults::Point point;
    std::uint64_t call;
    bool inDecryption;
};

// The decryptor's result with the fault armed once its arguments are made, checked as
// fuzz::decryptText checks it.
TextResult decryptUnderFault(const TextEngine& engine, const std::string& text,
                             const TextFault& fault) {
    TextArguments arguments{fuzz::fixedPasswordHash(), text};
    faults::arm(fault.point, fault.call, EIO);
    TextResult result = engine.textDecryptor(arguments);
    FUZZ_CHECK(arguments.passwordHash.size() == kPasswordHashSize);
    for (std::uint8_t b : arguments.passwordHash) {
        FUZZ_CHECK(b == 0);
    }
    FUZZ_CHECK(fuzz::isDecryptorResult(result));
    fuzz::checkReadAsAFrontDoes(result);
    return result;
}

void textRoundTrip(std::string_view content, const std::optional<TextFault>& fault) {
    // Streams that hold the longest lead-in block (1 + 149 + 16 bytes) and the text.
    const TextEngine engine((content.size() + 166) / 64 + 1);
    TextArguments arguments{fuzz::fixedPasswordHash(), std::string(content)};
    if (fault && !fault->inDecryption) {
        faults::arm(fault->point, fault->call, EIO);
    }
    const TextResult encrypted = engine.textEncryptor(arguments);
    const bool failedInEncryption = faults::fired();
    faults::disarm();
    if (failedInEncryption && encrypted == TextResult{std::string(kEncryptionFailed)}) {
        return;
    }
    const std::string_view plain = trimmedView(content);
    if (plain.empty()) {
        FUZZ_CHECK(encrypted == TextResult{std::string(kNothingToEncrypt)});
        return;
    }
    if (!isValidUtf8(plain)) {
        FUZZ_CHECK(encrypted == TextResult{std::string(kSomeKindOfError)});
        return;
    }
    FUZZ_CHECK(encrypted.size() == 2 && encrypted[0] == kVerdictSuccess);
    FUZZ_CHECK(isAscii(encrypted[1]) && encrypted[1].find('\n') == std::string::npos);
    if (fault && fault->inDecryption) {
        const TextResult decrypted = decryptUnderFault(engine, encrypted[1], *fault);
        const bool failed = faults::fired();
        faults::disarm();
        FUZZ_CHECK(decrypted == (TextResult{std::string(kVerdictSuccess), std::string(plain)}) ||
                   (failed && decrypted == TextResult{std::string(kSomeKindOfError)}));
        return;
    }
    const TextResult decrypted = fuzz::decryptText(engine, encrypted[1]);
    FUZZ_CHECK(decrypted == (TextResult{std::string(kVerdictSuccess), std::string(plain)}));
}

void fileRoundTrip(std::span<const std::uint8_t> content, std::size_t steps) {
    FileEngineOptions options;
    options.pauseBetweenFiles = std::chrono::milliseconds(0);
    FileEngineTuning tuning;
    tuning.streamSteps = steps;
    const FileEngine engine(options, tuning);
    const fs::path folder = fuzz::ScratchFolder::path();
    const fs::path input = folder / "plain.bin";
    const fs::path encrypted = folder / "plain.bin.vextrel";
    const fs::path decrypted = folder / "decrypted.bin";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(content.data()),
                  static_cast<std::streamsize>(content.size()));
    }
    const SecureBytes& hash = fuzz::fixedPasswordHash();
    const std::string encryptLine = engine.chunkEncryptor(hash.span(), input, encrypted);
    // Whatever happens, no unfinished output is left under a temporary name.
    auto noTemporaryOf = [&](const fs::path& target) {
        return !fs::exists(folder / temporaryNameFor(target.filename(), 1));
    };
    if (content.empty()) {
        // The format cannot hold an empty file; the batch refuses it before this point.
        const auto failure =
            fuzz::readFailedLine(encryptLine, Direction::encrypt, FileEngine::displayPath(input));
        FUZZ_CHECK(failure && failure->remainsAs.empty());
        FUZZ_CHECK(!fs::exists(encrypted) && noTemporaryOf(encrypted));
    } else {
        FUZZ_CHECK(encryptLine == std::string(kSuccessLead) + FileEngine::displayPath(input) +
                                      " encrypted and written to " +
                                      FileEngine::displayPath(encrypted) + ".");
        FUZZ_CHECK(fuzz::ownerOnly(encrypted) && noTemporaryOf(encrypted));
        // E + n + 121 bytes, with n from 0 to 49 plus whatever brings a short file to 100.
        const std::uint64_t fileSize = fs::file_size(encrypted);
        const std::uint64_t least =
            content.size() + 121 + (content.size() < 100 ? 100 - content.size() : 0);
        FUZZ_CHECK(fileSize >= least && fileSize <= least + 49);
        const std::string decryptLine = engine.chunkDecryptor(hash.span(), encrypted, decrypted);
        FUZZ_CHECK(decryptLine ==
                   std::string(kSuccessLead) + FileEngine::displayPath(decrypted) + " written.");
        FUZZ_CHECK(fuzz::ownerOnly(decrypted) && noTemporaryOf(decrypted));
        const std::vector<std::uint8_t> back = test::readFile(decrypted);
        FUZZ_CHECK(std::equal(back.begin(), back.end(), content.begin(), content.end()));
    }
    std::error_code ec;
    fs::remove(input, ec);
    fs::remove(encrypted, ec);
    fs::remove(decrypted, ec);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static constexpr std::size_t kFileSteps[] = {1, 2, 3, 16};
    const std::span<const std::uint8_t> content(data + 1, size - 1);
    std::optional<TextFault> fault;
    if ((data[0] & 4) != 0) {
        static constexpr faults::Point kPoints[] = {faults::Point::digest, faults::Point::random,
                                                    faults::Point::allocate,
                                                    faults::Point::allocate};
        fault = TextFault{kPoints[(data[0] >> 3) % 4], 1 + static_cast<std::uint64_t>(data[0] >> 6),
                          (data[0] & 32) != 0};
    }
    textRoundTrip(charsOf(content), fault);
    // Each generation costs two thread starts, which dominate a run: the file gets at most 32
    // of them.
    const std::size_t steps = kFileSteps[data[0] % 4];
    fileRoundTrip(content.first(std::min(content.size(), 32 * (64 * steps - 32))), steps);
    return 0;
}
