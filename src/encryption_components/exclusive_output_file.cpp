/*
 * Creates a file that must not exist yet and writes bytes to it in order, with one implementation
 * for Windows and one for POSIX. An object holds one open file from construction until close() or
 * destruction, and a null handle or a descriptor of -1 marks it as closed. Failures are thrown as
 * std::system_error, except in the destructor, which drops them, so a caller that needs to know
 * how closing went must call close(). Neither way of closing removes the file.
 */
#include "vextrel/exclusive_output_file.h"

#include <memory>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vextrel {

#ifdef _WIN32

namespace {

[[noreturn]] void throwLastError(const char* what) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

} // namespace

ExclusiveOutputFile::ExclusiveOutputFile(const std::filesystem::path& path) {
    // CREATE_NEW fails when any entry exists at the path; FILE_FLAG_OPEN_REPARSE_POINT keeps a
    // link at the path from being followed.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // CreateFileW reports failure with this value and not with null, so it must not reach handle_,
    // where anything but null counts as open.
    if (h == INVALID_HANDLE_VALUE) {
        throwLastError("cannot create the output file");
    }
    handle_ = h;
}

ExclusiveOutputFile::~ExclusiveOutputFile() {
    if (handle_ != nullptr) {
        CloseHandle(static_cast<HANDLE>(handle_));
    }
}

void ExclusiveOutputFile::write(std::span<const std::uint8_t> bytes) {
    if (handle_ == nullptr) {
        throw std::system_error(std::make_error_code(std::errc::bad_file_descriptor));
    }
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // WriteFile takes a 32-bit count, so a request is capped at 1 GiB; 2.5 GiB needs at least
        // three calls.
        const DWORD ask = static_cast<DWORD>(left < (1u << 30) ? left : (1u << 30));
        DWORD done = 0;
        if (!WriteFile(static_cast<HANDLE>(handle_), p, ask, &done, nullptr)) {
            throwLastError("cannot write the output file");
        }
        // Without progress the loop would never end.
        if (done == 0) {
            throw std::system_error(std::make_error_code(std::errc::io_error));
        }
        p += done;
        left -= done;
    }
}

void ExclusiveOutputFile::close() {
    HANDLE h = static_cast<HANDLE>(handle_);
    // Cleared before closing, so that after a failure the destructor does not close the handle
    // again. A second close() does nothing.
    handle_ = nullptr;
    if (h != nullptr && !CloseHandle(h)) {
        throwLastError("cannot close the output file");
    }
}

#else

ExclusiveOutputFile::ExclusiveOutputFile(const std::filesystem::path& path) {
    // O_EXCL with O_CREAT fails on any existing entry and never follows a link at the path;
    // O_NOFOLLOW says the same for systems that read the flags loosely.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot create the output file");
    }
    fd_ = fd;
}

ExclusiveOutputFile::~ExclusiveOutputFile() {
    // Descriptor 0 is valid, hence the test against negative values.
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void ExclusiveOutputFile::write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) {
        throw std::system_error(std::make_error_code(std::errc::bad_file_descriptor));
    }
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t done = ::write(fd_, p, left);
        if (done < 0) {
            // The call was interrupted before it wrote anything, so the same bytes are offered
            // again.
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "cannot write the output file");
        }
        if (done == 0) {
            throw std::system_error(std::make_error_code(std::errc::no_space_on_device));
        }
        // A write may take fewer bytes than asked; the loop goes on with the rest.
        p += done;
        left -= static_cast<std::size_t>(done);
    }
}

void ExclusiveOutputFile::close() {
    const int fd = fd_;
    fd_ = -1;
    // The descriptor is gone after close() whatever it returns, so it is never retried.
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
        // Some file systems report a delayed write error only here.
        throw std::system_error(errno, std::generic_category(), "cannot close the output file");
    }
}

#endif

OutputStream openExclusiveOutput(const std::filesystem::path& path) {
    // Both callables share the file, which lives until the last copy of either is gone.
    auto file = std::make_shared<ExclusiveOutputFile>(path);
    return {[file](std::span<const std::uint8_t> bytes) { file->write(bytes); },
            [file] { file->close(); }};
}

} // namespace vextrel
