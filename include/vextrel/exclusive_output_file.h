#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

namespace vextrel {

// A new file opened for sequential writing. Creation is exclusive: if anything exists at the
// path (a file, a folder, a link, even a dangling one) creation fails and nothing there is
// opened, so no file can be overwritten or truncated, whatever happened since the caller
// looked. All platform-specific file code of the engines lives in this class.
class ExclusiveOutputFile {
public:
    // Throws std::system_error when the file cannot be created.
    explicit ExclusiveOutputFile(const std::filesystem::path& path);
    ~ExclusiveOutputFile();
    ExclusiveOutputFile(const ExclusiveOutputFile&) = delete;
    ExclusiveOutputFile& operator=(const ExclusiveOutputFile&) = delete;

    // Writes every byte or throws std::system_error (a full disk, an I/O error).
    void write(std::span<const std::uint8_t> bytes);
    // Hands the data to the system and releases the file; throws if the system reports a
    // failure. The file is released whether or not it throws.
    void close();

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// The output of one chunk function as the engine sees it: one sequential stream, written in
// order and closed once. Either operation throws on failure.
struct OutputStream {
    std::function<void(std::span<const std::uint8_t>)> write;
    std::function<void()> close;
};

// Creates the output at a path; must never open anything that exists there.
using OutputOpener = std::function<OutputStream(const std::filesystem::path&)>;

// The engines' opener: an ExclusiveOutputFile behind an OutputStream.
OutputStream openExclusiveOutput(const std::filesystem::path& path);

} // namespace vextrel
