#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace vextrel {

// An input read through one open handle for the whole run: its length comes from that handle,
// and every chunk is read from it, so the file read is the one file opened whatever happens to
// its path meanwhile. checkUnchanged() tells whether that file still is what was opened.
class InputFile {
public:
    // Throws std::system_error when the file cannot be opened or is not a regular file.
    explicit InputFile(const std::filesystem::path& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::uint64_t length() const { return length_; }

    // Reads up to count bytes at offset into dest and returns how many it read (fewer only at
    // the end of the file). Safe to call from another thread than the one that opened the file.
    // Throws when the read fails.
    std::size_t readAt(std::uint64_t offset, std::size_t count, std::uint8_t* dest) const;

    // Throws when the file has changed since it was opened: another length, written to (its
    // modification or change time moved), or its path now naming another file (replaced by a
    // save or a sync).
    void checkUnchanged() const;

private:
    struct Timestamp {
        std::int64_t seconds = 0;
        std::int64_t nanoseconds = 0;
        bool operator==(const Timestamp&) const = default;
    };

    std::filesystem::path path_;
    std::uint64_t length_ = 0;
    // When the file's bytes were last written, and when anything about it last changed (a
    // write moves both; putting the first back leaves the second moved).
    Timestamp modified_;
    Timestamp changed_;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
#endif
};

} // namespace vextrel
