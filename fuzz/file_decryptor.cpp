// The file decryptor on any file content, checked against the file format's reference reader
// (tests/support): the same result line, and the same output bytes under the name the line
// gives, whatever the lead-in block claims. Streams are 1,024 bytes, so a few kilobytes already
// cross several stream generations.
#include "file_engine_tuning.h"
#include "file_lines.h"
#include "file_reading.h"
#include "fuzz_support.h"
#include "test_files.h"
#include "vextrel/file_engine.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <set>
#include <vector>

namespace {

using namespace vextrel;
namespace fs = std::filesystem;

constexpr std::size_t kSteps = 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FileEngineOptions options;
    options.pauseBetweenFiles = std::chrono::milliseconds(0);
    FileEngineTuning tuning;
    tuning.streamSteps = kSteps;
    static const FileEngine engine(options, tuning);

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
    // A file that fails its check is published beside its final name, which stays free.
    const fs::path marked = target.parent_path() / failedCheckNameFor(target.filename(), 1);
    switch (expected.line) {
    case fuzz::ExpectedReading::processFailed: {
        const auto failure =
            fuzz::readFailedLine(line, Direction::decrypt, FileEngine::displayPath(input));
        FUZZ_CHECK(failure && failure->remainsAs.empty());
        break;
    }
    case fuzz::ExpectedReading::checkPassed:
        FUZZ_CHECK(line == std::string(kSuccessLead) + shownTarget + " written.");
        break;
    case fuzz::ExpectedReading::checkFailed:
        FUZZ_CHECK(fuzz::readFailedCheckLine(line, FileEngine::displayPath(marked)) ==
                   std::string());
        break;
    }
    const fs::path output = expected.line == fuzz::ExpectedReading::checkFailed ? marked : target;
    // The folder holds the input and the output the line names, nothing else: no failure
    // leaves its unfinished output behind.
    std::set<fs::path> present;
    for (const auto& entry : fs::directory_iterator(input.parent_path())) {
        present.insert(entry.path());
    }
    std::set<fs::path> expectedPresent{input};
    if (expected.outputExists) {
        expectedPresent.insert(output);
    }
    FUZZ_CHECK(present == expectedPresent);
    if (expected.outputExists) {
        FUZZ_CHECK(test::readFile(output) == expected.output);
        FUZZ_CHECK(fuzz::ownerOnly(output));
        fs::remove(output);
    }
    fs::remove(input);
    return 0;
}
