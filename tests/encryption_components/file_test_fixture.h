#pragma once

#include "file_engine_tuning.h"
#include "portable_files.h"
#include "test_files.h"
#include "vextrel/file_engine.h"
#include "vextrel/gearbox.h"
#include "vextrel/messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vextrel::test {

namespace fs = std::filesystem;

// Stream generations of 63,968 usable bytes: a 10 MB file crosses about 160 of them, at
// offsets that line up with neither chunks nor check blocks.
inline constexpr std::size_t kShortSteps = 1000;

// Bytes that differ from position to position, so a byte out of place shows.
inline std::vector<std::uint8_t> patternBytes(std::size_t count, std::uint32_t seed = 1) {
    std::vector<std::uint8_t> bytes(count);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}

// Text as a result line shows it: on Windows every "/" of a line is shown as "\\", the
// system's reason included.
inline std::string asInALine(std::string text) {
#ifdef _WIN32
    for (char& c : text) {
        if (c == '/') {
            c = '\\';
        }
    }
#endif
    return text;
}

// Whether line begins with lead; when it does not, the failure shows both.
inline ::testing::AssertionResult startsWith(const std::string& line, const std::string& lead) {
    if (line.starts_with(lead)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << '"' << line << "\" does not begin with \"" << lead << '"';
}

inline SecureBytes hashOf(std::string_view password) {
    return Gearbox().basicPasswordHash(password);
}

inline FileEngineOptions quickOptions() {
    FileEngineOptions options;
    options.pauseBetweenFiles = std::chrono::milliseconds(0);
    return options;
}

// Short streams; the product's chunks, check blocks and outputs.
inline FileEngineTuning quickTuning(std::size_t steps = kShortSteps) {
    FileEngineTuning tuning;
    tuning.streamSteps = steps;
    return tuning;
}

// A fresh folder per test with "in" and "out" inside, removed afterwards.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.emplace();
        root_ = folder_->path();
        fs::create_directory(in());
        fs::create_directory(out());
    }
    void TearDown() override { folder_.reset(); }

    fs::path in() const { return root_ / "in"; }
    fs::path out() const { return root_ / "out"; }
    static std::string shown(const fs::path& p) { return FileEngine::displayPath(p); }

    fs::path makeInput(const std::string& name, std::size_t size, std::uint32_t seed = 1) const {
        const fs::path path = in() / name;
        writeFile(path, patternBytes(size, seed));
        return path;
    }

    std::vector<std::string> runBatch(const FileEngine& engine, const std::string& mode,
                                      std::vector<fs::path> files,
                                      std::string_view password = "correct horse") const {
        FileBatchArguments args{hashOf(password), out(), std::move(files), mode};
        return engine.manager(args);
    }

    static std::string encryptedLine(const fs::path& input, const fs::path& target) {
        return std::string(kSuccessLead) + shown(input) + " encrypted and written to " +
               shown(target) + ".";
    }
    static std::string decryptedLine(const fs::path& target) {
        return std::string(kSuccessLead) + shown(target) + " written.";
    }
    // The line of a decryption that failed its check, naming the output's marked name.
    static std::string checkFailedLine(const fs::path& written) {
        return std::string(kCheckFailedLead) + shown(written) +
               " written, but the file has failed a check.  The password was wrong, the file "
               "has been tampered with, or some of the expected data was corrupted.  If the "
               "password was wrong the output file will be garbage.";
    }
    // Where a decryption to target that fails its check puts its output.
    static fs::path marked(const fs::path& target, int attempt = 1) {
        return target.parent_path() / failedCheckNameFor(target.filename(), attempt);
    }
    // The "process failed" lines up to the reason that follows them.
    static std::string encryptFailedLine(const fs::path& input) {
        return std::string(kEncryptFailedLead) + shown(input) + ".";
    }
    static std::string decryptFailedLine(const fs::path& input) {
        return std::string(kDecryptFailedLead) + shown(input) + ".";
    }

    std::optional<TempFolder> folder_;
    fs::path root_;
};

} // namespace vextrel::test
