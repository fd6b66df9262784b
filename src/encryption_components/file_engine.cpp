/*
 * Runs encryption, decryption or verification over a list of inputs and gives back result lines in
 * input order. The batch entry points first check the size of the password hash, then take the
 * inputs one at a time: each is checked for reasons to skip it, and only then handed to the
 * function that works on its content. A file system error while checking an input becomes that
 * input's line, while an exception that escapes the loop replaces the lines gathered so far. The
 * caller's arguments are emptied before either batch entry point returns, so they serve for one
 * run.
 */
#include "vextrel/file_engine.h"

#include "file_engine_tuning.h"
#include "format/file_format.h"
#include "format/result_lines.h"
#include "io/chunk_io.h"
#include "io/temporary_output.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace vextrel {

namespace {

namespace fs = std::filesystem;

bool hasEncryptedExtension(const fs::path& path) {
    // The comparison is exact, with no case folding here.
    return displayPath(path).ends_with(kEncryptedExtension);
}

// Windows users read paths with "\"; elsewhere "/" is the separator and stays.
void useNativeSeparators(std::string& line) {
#ifdef _WIN32
    // This runs over the finished line, so a "/" in the message text changes as well as those in
    // paths.
    std::replace(line.begin(), line.end(), '/', '\\');
#else
    (void)line;
#endif
}

// Called once the run is over, because runBatch works on references into these arguments.
void clearArguments(FileBatchArguments& arguments) noexcept {
    arguments.passwordHash.wipe();
    arguments.writeDirectory.clear();
    arguments.files.clear();
    arguments.mode.clear();
}

// For the progress display only: never decides a result line and never fails the batch.
std::uint64_t lengthOrZero(const fs::path& path) noexcept {
    // The error_code overloads report failure without throwing, which this noexcept function
    // needs. On an error file_size returns the largest uintmax_t, so ec decides and 0 stands in
    // for it.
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
    const std::string shown = displayPath(input);
    const std::string extension(kEncryptedExtension);
    // These file system calls are the throwing overloads: a path that cannot be examined leaves as
    // a system_error, which both callers turn into a line for this input.
    if (!fs::is_regular_file(input)) {
        if (std::string line = notARegularFileLine(input); !line.empty()) {
            return line;
        }
        return std::string(kFileNotFoundLead) + shown;
    }
    if (!hasEncryptedExtension(input)) {
        return std::string(kNoEncryptedExtensionLead) + extension + std::string(kExtensionThen) +
               shown + std::string(kSkippedTail);
    }
    // "..vextrel" and "...vextrel" would name the write folder itself and its parent.
    const fs::path targetName = input.filename().stem();
    if (targetName == "." || targetName == "..") {
        return std::string(kTargetIsWriteFolderLead) + shown + std::string(kSkippedTail);
    }
    if (fs::file_size(input) == 0) {
        return std::string(kEmptyNotDecryptedLead) + shown + ".";
    }
    return {};
}

// The knobs an engine runs with: a smaller chunk than the least counts as the least, and a
// check block has at least one byte.
std::shared_ptr<const FileEngineTuning> usableTuning(FileEngineTuning tuning) {
    tuning.chunkSize = std::max(tuning.chunkSize, kLeastChunkSize);
    tuning.checkBlockSize = std::max<std::uint64_t>(tuning.checkBlockSize, 1);
    return std::make_shared<const FileEngineTuning>(std::move(tuning));
}

} // namespace

FileEngine::FileEngine(FileEngineOptions options)
    : FileEngine(std::move(options), FileEngineTuning{}) {}

// usableTuning raises the limits on its own copy, so the caller's tuning stays as it was and the
// engine keeps only the adjusted, const one.
FileEngine::FileEngine(FileEngineOptions options, const FileEngineTuning& tuning)
    : options_(std::move(options)), tuning_(usableTuning(tuning)) {}

std::string FileEngine::displayPath(const fs::path& path) {
    // The namespace must be spelled out: a bare displayPath would find this member again and
    // recurse without end.
    return vextrel::displayPath(path);
}

// Gives at most kChunkSize bytes from position on, and an empty result at or past the end. For a
// file of 25,000,000 bytes, position 20,000,000 gives the last 5,000,000.
SecureBytes FileEngine::readChunk(const fs::path& file, std::uint64_t position) {
    const std::uint64_t length = fs::file_size(file);
    if (position >= length) {
        return {};
    }
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(length - position, kChunkSize));
    SecureBytes chunk(count);
    // The length was taken before the read, so a file cut short in between shows up here as a
    // smaller count.
    if (readFileRange(file, position, count, chunk.data()) != count) {
        throw std::runtime_error(std::string(kReasonFileEndedEarly));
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
        // Building the detailed line allocates and can itself throw. The fallback is the bare
        // line, and if even that fails the result is empty, since nothing may leave a noexcept
        // function.
        try {
            std::string line(kCatastrophicFailure);
            if (const std::string reason = reasonOfCurrentException(); !reason.empty()) {
                line += " " + reason;
            }
            lines.push_back(std::move(line));
        } catch (...) {
            try {
                lines.emplace_back(kCatastrophicFailure);
            } catch (...) {
            }
        }
    }
    return lines;
}

} // namespace

std::vector<std::string> FileEngine::manager(FileBatchArguments& arguments) const {
    // linesOrCatastrophe lets no exception out, so the clearing after it happens after a failed
    // run too.
    std::vector<std::string> lines = linesOrCatastrophe([&] { return runBatch(arguments); });
    clearArguments(arguments);
    return lines;
}

std::vector<std::string> FileEngine::runBatch(const FileBatchArguments& arguments) const {
    // The checks go from hash to folder to mode, and the first that fails decides the whole
    // result. No input has been looked at yet.
    if (arguments.passwordHash.size() != kPasswordHashSize) {
        return {std::string(kCatastrophicFailure)};
    }
    const std::span<const std::uint8_t> hash = arguments.passwordHash.span();
    const fs::path& directory = arguments.writeDirectory;
    if (!fs::is_directory(directory)) {
        return {std::string(kWriteDirectoryNotFound)};
    }
    // An unknown mode gives no lines at all, not even an error line.
    const std::optional<Direction> direction = directionOfBatchMode(arguments.mode);
    if (!direction) {
        return {};
    }
    // Opened once: every output of the batch goes into this folder, whatever its path leads to
    // later.
    const WriteFolder folder(directory);
    return forEachInput(arguments.files, [&](const fs::path& input, BatchProgress* progress,
                                             bool& ranChunkFunction) {
        return checkAndRun(hash, *direction, input, folder, progress, ranChunkFunction);
    });
}

// Shared by batches and verification: lineFor supplies the line for one input, and sets its last
// argument to true when a pause should follow.
std::vector<std::string> FileEngine::forEachInput(const std::vector<fs::path>& inputs,
                                                  const InputRun& lineFor) const {
    std::uint64_t bytesTotal = 0;
    // The total is summed before any work and only when someone observes it, since it costs a file
    // system lookup for each input. An input listed twice counts twice.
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
        bool ranChunkFunction = false;
        // A stop request does not shorten the result: the inputs still to come get a cancelled
        // line each, without being opened.
        std::string line =
            stopRequested() ? cancelledLine(input) : lineFor(input, progress, ranChunkFunction);
        useNativeSeparators(line);
        lines.push_back(std::move(line));
        // Skipped and cancelled inputs are finished too, so their bytes in the total are accounted
        // for.
        if (progress != nullptr) {
            progress->finishFile();
        }
        if (ranChunkFunction) {
            pauseAfterFile();
        }
    }
    if (progress != nullptr) {
        progress->finishBatch();
    }
    return lines;
}

// Decides whether an input is worked on. The input's checks come first, then the target name, and
// only when both pass does encryptFile or decryptFile run.
std::string FileEngine::checkAndRun(std::span<const std::uint8_t> passwordHash, Direction direction,
                                    const fs::path& input, const WriteFolder& folder,
                                    BatchProgress* progress, bool& ranChunkFunction) const {
    const std::string shown = displayPath(input);
    const std::string extension(kEncryptedExtension);
    std::string line;
    // The input's own checks: a name the file system will not look up is this input's
    // failure, not the batch's.
    try {
        // The first match gives the line. The size is asked for only after the input is known to
        // be a regular file, and an empty file is reported as empty even if it has the encrypted
        // extension.
        if (direction == Direction::encrypt) {
            if (!fs::is_regular_file(input)) {
                line = notARegularFileLine(input);
                if (line.empty()) {
                    line = std::string(kInputNotFoundLead) + shown;
                }
            } else if (fs::file_size(input) == 0) {
                line = std::string(kEmptyNotEncryptedLead) + shown;
            } else if (hasEncryptedExtension(input)) {
                line = std::string(kAlreadyEncryptedLead) + extension +
                       std::string(kExtensionThen) + shown + std::string(kNotEncryptedAgainTail);
            }
        } else {
            line = refusalToDecrypt(input);
        }
    } catch (const std::system_error& e) {
        // Only system errors are kept to this input; another exception, such as a failed
        // allocation, goes on to linesOrCatastrophe.
        return cannotCheckLine(e.code(), input);
    }
    if (!line.empty()) {
        return line;
    }
    fs::path targetName = input.filename();
    // Encrypting "a.txt" targets "a.txt.vextrel"; decrypting that drops only the last extension
    // and gives "a.txt" again.
    if (direction == Direction::encrypt) {
        targetName += extension;
    } else {
        targetName = targetName.stem();
    }
    const fs::path target = folder.path() / targetName;
    // Anything at the name takes it (a folder, a link), and is known before any byte is done.
    try {
        // This early look saves the work on a file that could not be published. A name taken
        // later, while encryptFile runs, is still caught when it publishes its output.
        if (folder.nameTaken(targetName)) {
            return targetExistsLine(direction, target);
        }
    } catch (const std::system_error& e) {
        return cannotCheckLine(e.code(), target);
    }
    // Set before the call, so the pause follows whether the work succeeds or fails, but not after
    // an input that was merely skipped.
    ranChunkFunction = true;
    return direction == Direction::encrypt
               ? encryptFile(passwordHash, input, folder, targetName, progress)
               : decryptFile(passwordHash, input, folder, targetName, progress);
}

bool FileEngine::stopRequested() const {
    // Without a callback a run cannot be stopped.
    return options_.stopRequested && options_.stopRequested();
}

void FileEngine::throwIfStopped() const {
    // An exception carries the stop out of the nested chunk work; encryptFile catches this type
    // apart from the others to give a cancelled line instead of a failure.
    if (stopRequested()) {
        throw RunCancelled{};
    }
}

void FileEngine::pauseAfterFile() const {
    // In short steps, so a cancel during the pause is seen at once.
    constexpr std::chrono::milliseconds kStep{20};
    // A pause of 50 ms sleeps 20, 20 and 10 ms; left then stands at -10, which ends the loop.
    for (auto left = options_.pauseBetweenFiles; left.count() > 0 && !stopRequested();
         left -= kStep) {
        std::this_thread::sleep_for(std::min(left, kStep));
    }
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
    const std::span<const std::uint8_t> hash = arguments.passwordHash.span();
    // Verification writes nothing, so it needs no write folder or target name check.
    return forEachInput(arguments.files, [&](const fs::path& input, BatchProgress* progress,
                                             bool& /*ranChunkFunction: no pause follows*/) {
        std::string line;
        try {
            line = refusalToDecrypt(input);
        } catch (const std::system_error& e) {
            line = cannotCheckLine(e.code(), input);
        }
        // An empty line from refusalToDecrypt means the input may be read.
        return line.empty() ? verifyFile(hash, input, progress) : line;
    });
}

namespace {

fs::path folderOf(const fs::path& target) {
    // A bare file name has an empty parent path, which names no folder, so the current one is
    // used.
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

} // namespace

// Works on a single file with a target of the caller's choosing. The checks of checkAndRun are not
// applied, and the null progress means no reports.
std::string FileEngine::chunkEncryptor(std::span<const std::uint8_t> passwordHash,
                                       const fs::path& input, const fs::path& target) const {
    try {
        // Opening the folder happens before encryptFile and its own handlers, so the catch here is
        // what turns a failure to open it into a line.
        const WriteFolder folder(folderOf(target));
        return encryptFile(passwordHash, input, folder, target.filename(), nullptr);
    } catch (...) {
        return processFailedLine(Direction::encrypt, input, reasonOfCurrentException());
    }
}

std::string FileEngine::chunkDecryptor(std::span<const std::uint8_t> passwordHash,
                                       const fs::path& input, const fs::path& target) const {
    try {
        const WriteFolder folder(folderOf(target));
        return decryptFile(passwordHash, input, folder, target.filename(), nullptr);
    } catch (...) {
        return processFailedLine(Direction::decrypt, input, reasonOfCurrentException());
    }
}

std::string FileEngine::chunkVerifier(std::span<const std::uint8_t> passwordHash,
                                      const fs::path& input) const {
    // Goes straight to the verification, without the extension and size checks that verifier
    // applies first.
    return verifyFile(passwordHash, input, nullptr);
}

} // namespace vextrel
