// The file decryptor on any file content, checked against the file format's reference reader
// (tests/support): the same result line, and the same output bytes, whatever the lead-in
// block claims. Streams are 1,024 bytes, so a few kilobytes already cross several stream
// generations.
#include "file_reading.h"
#include "fuzz_support.h"
#include "test_files.h"
#include "vextrel/file_engine.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <vector>

namespace {

using namespace vextrel;
namespace fs = std::filesystem;

constexpr std::size_t kSteps = 16;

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
    const fuzz::ExpectedReading expected = fuzz::readByTheFormat(file, kSteps);
    const std::string line = engine.chunkDecryptor(fuzz::fixedPasswordHash().span(), input, target);

    const std::string shownTarget = FileEngine::displayPath(target);
    switch (expected.line) {
    case fuzz::ExpectedReading::processFailed:
        FUZZ_CHECK(line == std::string(kDecryptFailedLead) + FileEngine::displayPath(input) + ".");
        break;
    case fuzz::ExpectedReading::checkPassed:
        FUZZ_CHECK(line == std::string(kSuccessLead) + shownTarget + " written.");
        break;
    case fuzz::ExpectedReading::checkFailed:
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
