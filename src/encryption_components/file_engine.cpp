#include "vextrel/file_engine.h"

#include "chunk_io.h"
#include "file_format.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace vextrel {
namespace {

namespace fs = std::filesystem;

bool hasEncryptedExtension(const fs::path& path) {
    return FileEngine::displayPath(path).ends_with(kEncryptedExtension);
}

// Windows users read paths with "\"; elsewhere "/" is the separator and stays.
void useNativeSeparators(std::string& line) {
#ifdef _WIN32
    std::replace(line.begin(), line.end(), '/', '\\');
#else
    (void)line;
#endif
}

void clearArguments(FileBatchArguments& arguments) noexcept {
    arguments.passwordHash.wipe();
    arguments.writeDirectory.clear();
    arguments.files.clear();
    arguments.mode.clear();
}

// For the progress display only: never decides a result line and never fails the batch.
std::uint64_t lengthOrZero(const fs::path& path) noexcept {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        return 0;
    }
    const std::uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

// The line for an input that a decryption (or a verification) does not read, in the order
// the checks apply; empty when the input is read.
std::string refusalToDecrypt(const fs::path& input) {
    const std::string shown = FileEngine::displayPath(input);
    const std::string extension(kEncryptedExtension);
    if (!fs::is_regular_file(input)) {
        return "*File not found: " + shown;
    }
    if (!hasEncryptedExtension(input)) {
        return "*File does not have the " + extension + " extension, " + shown + " is skipped.";
    }
    if (fs::file_size(input) == 0) {
        return "*File is empty and cannot be decrypted: " + shown + ".";
    }
    return {};
}

} // namespace

FileEngine::FileEngine(FileEngineOptions options) : options_(std::move(options)) {}

std::string FileEngine::displayPath(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

SecureBytes FileEngine::readChunk(const fs::path& file, std::uint64_t position) {
    const std::uint64_t length = fs::file_size(file);
    if (position >= length) {
        return {};
    }
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(length - position, kChunkSize));
    SecureBytes chunk(count);
    if (readFileRange(file, position, count, chunk.data()) != count) {
        throw std::runtime_error("the file ended early");
    }
    return chunk;
}

namespace {

// The lines a run gives, or the one catastrophic line when the run itself breaks down.
template <typename Run>
std::vector<std::string> linesOrCatastrophe(const Run& run) noexcept {
    std::vector<std::string> lines;
    try {
        lines = run();
    } catch (...) {
        lines.clear();
        try {
            lines.emplace_back(kCatastrophicFailure);
        } catch (...) {
        }
    }
    return lines;
}

} // namespace

std::vector<std::string> FileEngine::manager(FileBatchArguments& arguments) const {
    std::vector<std::string> lines = linesOrCatastrophe([&] { return runBatch(arguments); });
    clearArguments(arguments);
    return lines;
}

std::vector<std::string> FileEngine::runBatch(const FileBatchArguments& arguments) const {
    if (arguments.passwordHash.size() != kPasswordHashSize) {
        return {std::string(kCatastrophicFailure)};
    }
    const std::span<const std::uint8_t> hash = arguments.passwordHash.span();
    const fs::path& directory = arguments.writeDirectory;
    const std::vector<fs::path>& inputs = arguments.files;
    if (!fs::is_directory(directory)) {
        return {std::string(kWriteDirectoryNotFound)};
    }
    const std::optional<Direction> direction = directionOfBatchMode(arguments.mode);
    if (!direction) {
        return {};
    }
    const bool encrypt = *direction == Direction::encrypt;

    std::uint64_t bytesTotal = 0;
    if (options_.progress) {
        for (const fs::path& input : inputs) {
            bytesTotal += lengthOrZero(input);
        }
    }
    BatchProgress tally(options_.progress, bytesTotal, inputs.size());
    BatchProgress* progress = options_.progress ? &tally : nullptr;
    const std::string extension(kEncryptedExtension);

    std::vector<std::string> lines;
    for (std::size_t index = 0; index < inputs.size(); ++index) {
        const fs::path& input = inputs[index];
        const std::string shown = displayPath(input);
        if (progress != nullptr) {
            progress->startFile(index, displayPath(input.filename()), lengthOrZero(input));
        }
        std::string line;
        bool ranChunkFunction = false;
        if (encrypt) {
            fs::path target = directory / input.filename();
            target += extension;
            if (!fs::is_regular_file(input)) {
                line = "*Input file not found: " + shown;
            } else if (fs::file_size(input) == 0) {
                line = "*File is empty, cannot be encrypted: " + shown;
            } else if (hasEncryptedExtension(input)) {
                line = "*Encrypt target file already has the " + extension + " extension, " +
                       shown + " is skipped.  Not encrypted again.";
            } else if (fs::is_regular_file(target)) {
                line = "*Encryption target file exists in write directory, will not overwrite " +
                       displayPath(target);
            } else {
                line = encryptFile(hash, input, target, progress);
                ranChunkFunction = true;
            }
        } else {
            const fs::path target = directory / input.filename().stem();
            line = refusalToDecrypt(input);
            if (line.empty() && fs::is_regular_file(target)) {
                line = "*Target file exists in write directory, will not overwrite " +
                       displayPath(target) + ".";
            } else if (line.empty()) {
                line = decryptFile(hash, input, target, progress);
                ranChunkFunction = true;
            }
        }
        useNativeSeparators(line);
        lines.push_back(std::move(line));
        if (progress != nullptr) {
            progress->finishFile();
        }
        if (ranChunkFunction && options_.pauseBetweenFiles.count() > 0) {
            std::this_thread::sleep_for(options_.pauseBetweenFiles);
        }
    }
    if (progress != nullptr) {
        progress->finishBatch();
    }
    return lines;
}

std::vector<std::string> FileEngine::verifier(FileVerifyArguments& arguments) const {
    std::vector<std::string> lines = linesOrCatastrophe([&] { return runVerification(arguments); });
    arguments.passwordHash.wipe();
    arguments.files.clear();
    return lines;
}

std::vector<std::string> FileEngine::runVerification(const FileVerifyArguments& arguments) const {
    if (arguments.passwordHash.size() != kPasswordHashSize) {
        return {std::string(kCatastrophicFailure)};
    }
    const std::vector<fs::path>& inputs = arguments.files;
    std::uint64_t bytesTotal = 0;
    if (options_.progress) {
        for (const fs::path& input : inputs) {
            bytesTotal += lengthOrZero(input);
        }
    }
    BatchProgress tally(options_.progress, bytesTotal, inputs.size());
    BatchProgress* progress = options_.progress ? &tally : nullptr;

    std::vector<std::string> lines;
    for (std::size_t index = 0; index < inputs.size(); ++index) {
        const fs::path& input = inputs[index];
        if (progress != nullptr) {
            progress->startFile(index, displayPath(input.filename()), lengthOrZero(input));
        }
        std::string line = refusalToDecrypt(input);
        if (line.empty()) {
            line = verifyFile(arguments.passwordHash.span(), input, progress);
        }
        useNativeSeparators(line);
        lines.push_back(std::move(line));
        if (progress != nullptr) {
            progress->finishFile();
        }
    }
    if (progress != nullptr) {
        progress->finishBatch();
    }
    return lines;
}

std::string FileEngine::chunkEncryptor(std::span<const std::uint8_t> passwordHash,
                                       const fs::path& input, const fs::path& target) const {
    return encryptFile(passwordHash, input, target, nullptr);
}

std::string FileEngine::chunkDecryptor(std::span<const std::uint8_t> passwordHash,
                                       const fs::path& input, const fs::path& target) const {
    return decryptFile(passwordHash, input, target, nullptr);
}

std::string FileEngine::chunkVerifier(std::span<const std::uint8_t> passwordHash,
                                      const fs::path& input) const {
    return verifyFile(passwordHash, input, nullptr);
}

} // namespace vextrel
