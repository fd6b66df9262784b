#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace vextrel {

// What marks an output that is not finished: it lives under a hidden name ending with this
// until it is published under its final name.
inline constexpr std::string_view kPartialMark = ".vextrel-partial";

// The temporary name of an output whose final name is finalName: "." + finalName + the mark,
// for example ".report.pdf.vextrel.vextrel-partial". A name left by an earlier run that was
// killed makes the next attempt take ".report.pdf.vextrel.2.vextrel-partial", and so on.
// A final name too long to carry the additions is cut (at a character boundary) so the
// temporary name stays within the 255 bytes a folder entry may have.
std::filesystem::path temporaryNameFor(const std::filesystem::path& finalName, int attempt);

// The name a decrypted file that failed its check is published under, beside its final name:
// "report.pdf" becomes "report (failed check).pdf", keeping the extension so the file opens as
// its kind does; when that is taken, "report (failed check 2).pdf" and so on. The extension is
// what follows the name's last "." (none when that is its first character). A name too long to
// carry the mark is cut before it (at a character boundary) to stay within 255 bytes.
std::filesystem::path failedCheckNameFor(const std::filesystem::path& finalName, int attempt);
// How many marked names a failed check tries before its output stays under its temporary name.
inline constexpr int kFailedCheckNameAttempts = 1000;

// The write folder of a batch, opened once: every output is created, published and removed
// relative to the folder opened, so a folder renamed or swapped for a link meanwhile cannot
// send an output elsewhere. All platform-specific file code of the engines lives in this file
// and in input_file.cpp.
class WriteFolder {
public:
    // How publish() makes the final name; tests pick the fallback.
    enum class PublishMethod { renameNoReplace, linkThenUnlink };

    // Throws std::system_error when the folder cannot be opened.
    explicit WriteFolder(std::filesystem::path path,
                         PublishMethod method = PublishMethod::renameNoReplace);
    ~WriteFolder();
    WriteFolder(const WriteFolder&) = delete;
    WriteFolder& operator=(const WriteFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Whether the folder's path still leads to the folder opened: not renamed, removed, or
    // swapped for a link or another folder.
    bool stillAtItsPath() const noexcept;

    // Whether anything has name: a file, a folder, a link (dangling or not) or any other
    // entry. Throws std::system_error when the name cannot be looked up (too long, no
    // permission); nothing there is false.
    bool nameTaken(const std::filesystem::path& name) const;

    // The length of the entry at name (links not followed), or nothing when there is none.
    std::optional<std::uint64_t> sizeOf(const std::filesystem::path& name) const noexcept;

    enum class Publication { published, nameTaken, unconfirmed };
    struct PublishResult {
        Publication outcome;
        // Why the new entry could not be confirmed on the device (unconfirmed only).
        std::error_code unconfirmedBecause;
    };
    // Gives the file at temporaryName its final name, never replacing anything there: when the
    // final name is taken the file stays under its temporary name. Then makes the folder entry
    // durable: when the system reports that this failed, the file is complete under its final
    // name all the same, and the result says the entry is unconfirmed. Throws std::system_error
    // on any other failure.
    PublishResult publish(const std::filesystem::path& temporaryName,
                          const std::filesystem::path& finalName) const;

    // Removes the entry at name; false when it could not.
    bool remove(const std::filesystem::path& name) const noexcept;

#ifdef _WIN32
    void* handle() const {
        return handle_;
    }
#else
    int descriptor() const {
        return fd_;
    }
#endif

private:
    std::filesystem::path path_;
    PublishMethod method_;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
#endif
};

// A new file in a write folder, opened for sequential writing. Creation is exclusive: if
// anything exists at the name (a file, a folder, a link, even a dangling one) creation fails
// and nothing there is opened, so no file can be overwritten or truncated.
class ExclusiveOutputFile {
public:
    // Throws std::system_error when the file cannot be created (EEXIST when the name is taken).
    ExclusiveOutputFile(const WriteFolder& folder, const std::filesystem::path& name);
    ~ExclusiveOutputFile();
    ExclusiveOutputFile(const ExclusiveOutputFile&) = delete;
    ExclusiveOutputFile& operator=(const ExclusiveOutputFile&) = delete;

    // Writes every byte or throws std::system_error (a full disk, an I/O error). Every few
    // hundred kilobytes the system is asked to start writing what came before, so the flush at
    // the end finds little left to do (the device works while the engine finishes the rest),
    // and every few megabytes it is waited for, so dirty pages never pile up.
    void write(std::span<const std::uint8_t> bytes);
    // Waits until every byte written is on the device; throws if the system reports a failure.
    void flushToDevice();
    // Releases the file; throws if the system reports a failure. The file is released whether
    // or not it throws; a second call does nothing.
    void close();

    // How far ahead of the flush the writeback runs.
    static constexpr std::uint64_t kWritebackStep = 8u << 20;
    // Written bytes are handed to the device once this many have come.
    static constexpr std::uint64_t kWritebackAtOnce = 256u << 10;

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
    std::uint64_t written_ = 0;
    std::uint64_t handedToWriteback_ = 0;
    std::uint64_t settled_ = 0;
#endif
};

// The output of one chunk function as the engine sees it: one sequential stream, written in
// order and closed once. Closing it on the way to a result line puts its bytes on the device.
// Either operation throws on failure.
struct OutputStream {
    std::function<void(std::span<const std::uint8_t>)> write;
    std::function<void()> close;
};

// Lets tests put a fault between the engine and the file it writes: given the final path of
// the output and the real stream (already created under its temporary name), returns the
// stream the engine uses.
using OutputWrapper =
    std::function<OutputStream(const std::filesystem::path& target, OutputStream file)>;

} // namespace vextrel
