#pragma once

#include "vextrel/direction.h"
#include "vextrel/file_progress.h"
#include "vextrel/gearbox.h"
#include "vextrel/messages.h"
#include "vextrel/secure_bytes.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vextrel {

class InputFile;
class TemporaryOutput;
class WriteFolder;
struct OutputStream;
struct FileEngineTuning;

// The argument list of a file batch. manager() leaves it emptied, with every byte of the
// password hash overwritten with zero.
struct FileBatchArguments {
    SecureBytes passwordHash; // 64 bytes
    std::filesystem::path writeDirectory;
    std::vector<std::filesystem::path> files;
    std::string mode; // "encrypt" or "decrypt"
};

// A result line as callers branch on it: whether it reports a failure or a skipped input (it
// begins with "*"), and its text without that mark.
struct FileResultLine {
    bool failed;
    std::string_view text;
};

constexpr FileResultLine readFileResultLine(std::string_view line) noexcept {
    if (!line.empty() && line.front() == kFailureMark) {
        return {true, line.substr(1)};
    }
    return {false, line};
}

// The argument list of a verification. verifier() leaves it emptied, with every byte of the
// password hash overwritten with zero.
struct FileVerifyArguments {
    SecureBytes passwordHash; // 64 bytes
    std::vector<std::filesystem::path> files;
};

// What the engine takes from the fronts. The defaults are the product's; the window and
// vextrel-cli change what they need.
struct FileEngineOptions {
    // Wait after each file that reached a chunk function.
    std::chrono::milliseconds pauseBetweenFiles{500};
    // Asked often while a batch runs (several times a second, from the thread that runs it):
    // once it says yes, the file under way stops and is removed, and every input not finished
    // gets its "*Cancelled, not processed: " line. It must not throw.
    std::function<bool()> stopRequested;
    FileProgressObserver progress;
};

// The file engine: encrypts input files into .vextrel files and decrypts them back, one batch
// at a time. Every operation is a const call that keeps nothing between calls, so a copy can
// run in a background worker.
class FileEngine {
public:
    explicit FileEngine(FileEngineOptions options = {});
    // An engine whose stream length, chunk and check-block sizes and output handling are those
    // of tuning rather than the product's: for tests, fuzz targets and benchmarks only, which
    // reach FileEngineTuning inside the engines (file_engine_tuning.h).
    FileEngine(FileEngineOptions options, const FileEngineTuning& tuning);

    const FileEngineOptions& options() const noexcept { return options_; }

    // One result line per input, in input order; a line beginning with "*" is a failure or a
    // skipped input. Never throws.
    std::vector<std::string> manager(FileBatchArguments& arguments) const;

    // Encrypts input into a new file at target, written under a temporary name in target's
    // folder and published under target only when complete. Returns the "Success: " line, the
    // target-exists line or the "*Encrypt process failed, " line. Never throws.
    std::string chunkEncryptor(std::span<const std::uint8_t> passwordHash,
                               const std::filesystem::path& input,
                               const std::filesystem::path& target) const;
    // Decrypts an encrypted file into a new file at target, published as for chunkEncryptor.
    // Returns the "Success: ", the "*FAILURE: ", the target-exists or the "*Decrypt process
    // failed, " line. Never throws.
    std::string chunkDecryptor(std::span<const std::uint8_t> passwordHash,
                               const std::filesystem::path& input,
                               const std::filesystem::path& target) const;

    // Checks encrypted files and their password without writing a byte anywhere: each input
    // is deciphered exactly as a decryption would do it, at the same cost and in the same
    // bounded memory, its plain bytes are dropped as they come, and the stored check value
    // decides. One line per input, in input order: "Verified: " and the path, or the "*" line
    // a decryption of that input gives (a file that fails its check names no output, since
    // none is written). Never throws.
    std::vector<std::string> verifier(FileVerifyArguments& arguments) const;
    // Verifies one encrypted file: the "Verified: ", the "*FAILURE: " or the "*Decrypt
    // process failed, " line. Never throws.
    std::string chunkVerifier(std::span<const std::uint8_t> passwordHash,
                              const std::filesystem::path& input) const;

    // The chunk of a file that begins at position: up to a chunk of the product's size (10 MB),
    // empty at or past the end. Throws when the file cannot be read.
    static SecureBytes readChunk(const std::filesystem::path& file, std::uint64_t position);

    // A path as result lines show it: UTF-8.
    static std::string displayPath(const std::filesystem::path& path);

private:
    std::vector<std::string> runBatch(const FileBatchArguments& arguments) const;
    std::vector<std::string> runVerification(const FileVerifyArguments& arguments) const;
    // An input's line; ranChunkFunction is set when a chunk function ran (a pause follows).
    using InputRun = std::function<std::string(const std::filesystem::path& input,
                                               BatchProgress* progress, bool& ranChunkFunction)>;
    // The loop of a batch and a verification: one line per input, in input order, with the
    // progress, the stop request and the pause between files.
    std::vector<std::string> forEachInput(const std::vector<std::filesystem::path>& inputs,
                                          const InputRun& lineFor) const;
    std::string checkAndRun(std::span<const std::uint8_t> passwordHash, Direction direction,
                            const std::filesystem::path& input, const WriteFolder& folder,
                            BatchProgress* progress, bool& ranChunkFunction) const;
    std::string encryptFile(std::span<const std::uint8_t> passwordHash,
                            const std::filesystem::path& input, const WriteFolder& folder,
                            const std::filesystem::path& targetName, BatchProgress* progress) const;
    std::string decryptFile(std::span<const std::uint8_t> passwordHash,
                            const std::filesystem::path& input, const WriteFolder& folder,
                            const std::filesystem::path& targetName, BatchProgress* progress) const;
    void encryptInto(std::span<const std::uint8_t> passwordHash, const InputFile& input,
                     const std::function<OutputStream&()>& openOutput,
                     BatchProgress* progress) const;
    std::string verifyFile(std::span<const std::uint8_t> passwordHash,
                           const std::filesystem::path& input, BatchProgress* progress) const;
    bool decryptInto(std::span<const std::uint8_t> passwordHash, const InputFile& input,
                     const std::function<OutputStream&()>& openOutput,
                     BatchProgress* progress) const;
    std::string publishFailedCheck(TemporaryOutput& output, const WriteFolder& folder,
                                   const std::filesystem::path& targetName) const;
    bool stopRequested() const;
    void throwIfStopped() const;
    void pauseAfterFile() const;

    Gearbox gearbox_;
    FileEngineOptions options_;
    // Never null: the product's knobs unless the engine was made with others.
    std::shared_ptr<const FileEngineTuning> tuning_;
};

} // namespace vextrel
