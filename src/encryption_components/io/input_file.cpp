#include "io/input_file.h"

#include "support/fault_points.h"
#include "support/platform.h"
#include "vextrel/messages.h"

#include <stdexcept>
#include <string>
#include <system_error>

namespace vextrel {

using faults::Point;

namespace {

[[noreturn]] void throwChanged() {
    throw std::runtime_error(std::string(kReasonInputChanged));
}

} // namespace

#ifdef _WIN32

InputFile::InputFile(const std::filesystem::path& path) : path_(path) {
    faults::failIfInjected(Point::openInput, "cannot open the input file");
    // Shared for reading only: nobody can write to, replace or remove the file while the run
    // holds it.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "cannot open the input file");
    }
    handle_ = h;
    LARGE_INTEGER size{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size)) {
        CloseHandle(h);
        handle_ = nullptr;
        throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                                "the input is not a file");
    }
    length_ = static_cast<std::uint64_t>(size.QuadPart);
    FILE_BASIC_INFO times{};
    if (GetFileInformationByHandleEx(h, FileBasicInfo, &times, sizeof times)) {
        modified_ = {times.LastWriteTime.QuadPart, 0};
        changed_ = {times.ChangeTime.QuadPart, 0};
    }
}

InputFile::~InputFile() {
    if (handle_ != nullptr) {
        CloseHandle(static_cast<HANDLE>(handle_));
    }
}

std::size_t InputFile::readAt(std::uint64_t offset, std::size_t count, std::uint8_t* dest) const {
    std::size_t done = 0;
    while (done < count) {
        const std::uint64_t at = offset + done;
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        std::size_t ask = count - done < (1u << 30) ? count - done : (1u << 30);
        if (const int fault = faults::injectedTransfer(Point::readInput, ask); fault != 0) {
            throw std::system_error(fault, std::generic_category(), "cannot read the input file");
        }
        DWORD got = 0;
        if (ask > 0 && !ReadFile(static_cast<HANDLE>(handle_), dest + done, static_cast<DWORD>(ask),
                                 &got, &where)) {
            if (GetLastError() == ERROR_HANDLE_EOF) {
                break;
            }
            throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                    "cannot read the input file");
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

void InputFile::checkUnchanged() const {
    // The file is shared for reading only, so no one else can write it meanwhile; the times
    // still tell if the system let a writer in.
    LARGE_INTEGER size{};
    FILE_BASIC_INFO times{};
    if (!GetFileSizeEx(static_cast<HANDLE>(handle_), &size) ||
        static_cast<std::uint64_t>(size.QuadPart) != length_ ||
        (GetFileInformationByHandleEx(static_cast<HANDLE>(handle_), FileBasicInfo, &times,
                                      sizeof times) &&
         (modified_ != Timestamp{times.LastWriteTime.QuadPart, 0} ||
          changed_ != Timestamp{times.ChangeTime.QuadPart, 0}))) {
        throwChanged();
    }
}

#else

InputFile::InputFile(const std::filesystem::path& path) : path_(path) {
    // Without blocking: a named pipe or a device put at the path after the batch looked at it
    // would hold the open until someone wrote to it, and no stop request could end the run.
    // What was opened is checked on the handle before anything is read.
    const int fd = faults::callUnlessInjected(Point::openInput, [&] {
        return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    });
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot open the input file");
    }
    fd_ = fd;
    struct stat s {};
    if (faults::injected(Point::inspect) != 0 || ::fstat(fd, &s) != 0) {
        ::close(fd);
        fd_ = -1;
        throw std::system_error(EIO, std::generic_category(), "cannot inspect the input file");
    }
    if (!S_ISREG(s.st_mode)) {
        ::close(fd);
        fd_ = -1;
        throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                                "the input is no longer a regular file");
    }
    length_ = static_cast<std::uint64_t>(s.st_size);
    device_ = static_cast<std::uint64_t>(s.st_dev);
    inode_ = static_cast<std::uint64_t>(s.st_ino);
    modified_ = {static_cast<std::int64_t>(s.st_mtim.tv_sec),
                 static_cast<std::int64_t>(s.st_mtim.tv_nsec)};
    changed_ = {static_cast<std::int64_t>(s.st_ctim.tv_sec),
                static_cast<std::int64_t>(s.st_ctim.tv_nsec)};
}

InputFile::~InputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::size_t InputFile::readAt(std::uint64_t offset, std::size_t count, std::uint8_t* dest) const {
    std::size_t done = 0;
    while (done < count) {
        std::size_t ask = count - done;
        ssize_t got = 0;
        if (const int fault = faults::injectedTransfer(Point::readInput, ask); fault != 0) {
            errno = fault;
            got = -1;
        } else if (ask > 0) {
            got = ::pread(fd_, dest + done, ask, static_cast<off_t>(offset + done));
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "cannot read the input file");
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void InputFile::checkUnchanged() const {
    struct stat held {};
    struct stat named {};
    // A write in place moves the change time even when the modification time is put back
    // afterwards, as copying tools and some editors do.
    if (::fstat(fd_, &held) != 0 || static_cast<std::uint64_t>(held.st_size) != length_ ||
        modified_ != Timestamp{held.st_mtim.tv_sec, held.st_mtim.tv_nsec} ||
        changed_ != Timestamp{held.st_ctim.tv_sec, held.st_ctim.tv_nsec}) {
        throwChanged();
    }
    if (::stat(path_.c_str(), &named) != 0 || static_cast<std::uint64_t>(named.st_dev) != device_ ||
        static_cast<std::uint64_t>(named.st_ino) != inode_) {
        throwChanged();
    }
}

#endif

} // namespace vextrel
