#include "io/exclusive_output_file.h"
#include "support/tuning.h"

#include "support/fault_points.h"
#include "support/platform.h"
#include "vextrel/messages.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace vextrel {

namespace fs = std::filesystem;
using faults::callUnlessInjected;
using faults::failIfInjected;
using faults::Point;

namespace {

// The longest name a folder entry may have, in bytes on POSIX file systems (and at least as
// many UTF-16 units on Windows).
constexpr std::size_t kNameMax = 255;
// Room kept for the leading "." and an attempt number such as ".12345".
constexpr std::size_t kAttemptRoom = 1 + 6;

} // namespace

fs::path temporaryNameFor(const fs::path& finalName, int attempt) {
    std::u8string base = finalName.u8string();
    const std::size_t limit = kNameMax - kAttemptRoom - kPartialMark.size();
    if (base.size() > limit) {
        std::size_t cut = limit;
        // Never end in the middle of a character: back up over continuation bytes.
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        base.resize(cut);
    }
    std::u8string name = u8"." + base;
    if (attempt > 1) {
        const std::string number = "." + std::to_string(attempt);
        name.append(number.begin(), number.end());
    }
    name.append(kPartialMark.begin(), kPartialMark.end());
    return fs::path(name);
}

fs::path failedCheckNameFor(const fs::path& finalName, int attempt) {
    const std::u8string name = finalName.u8string();
    const std::size_t dot = name.rfind(u8'.');
    const bool hasExtension = dot != std::u8string::npos && dot != 0;
    std::string mark(kFailedCheckNameMark);
    if (attempt > 1) {
        mark += " " + std::to_string(attempt);
    }
    mark += ")";
    // An extension too long to keep beside the mark is left to the name's part before it.
    const bool keepExtension = hasExtension && name.size() - dot + mark.size() < kNameMax;
    std::u8string stem = keepExtension ? name.substr(0, dot) : name;
    const std::u8string extension = keepExtension ? name.substr(dot) : std::u8string();
    if (stem.size() + mark.size() + extension.size() > kNameMax) {
        std::size_t cut = kNameMax > mark.size() + extension.size()
                              ? kNameMax - mark.size() - extension.size()
                              : 0;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        stem.resize(cut);
    }
    stem.append(mark.begin(), mark.end());
    stem += extension;
    return fs::path(stem);
}

#ifdef _WIN32

namespace {

[[noreturn]] void throwLastError(const char* what) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

// The path the system resolves an open handle to, for telling where a file really is.
std::wstring finalPathOf(HANDLE h) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()),
                                                  FILE_NAME_NORMALIZED);
        if (n == 0) {
            throwLastError("cannot resolve the path of a file");
        }
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(n + 1);
    }
}

HANDLE openFolder(const fs::path& path) {
    // No FILE_SHARE_DELETE: while the batch holds the folder open it cannot be renamed or
    // removed.
    return CreateFileW(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

} // namespace

WriteFolder::WriteFolder(fs::path path, PublishMethod method)
    : path_(std::move(path)), method_(method) {
    failIfInjected(Point::openFolder, "cannot open the write folder");
    HANDLE h = openFolder(path_);
    if (h == INVALID_HANDLE_VALUE) {
        throwLastError("cannot open the write folder");
    }
    handle_ = h;
}

WriteFolder::~WriteFolder() {
    if (handle_ != nullptr) {
        CloseHandle(static_cast<HANDLE>(handle_));
    }
}

bool WriteFolder::stillAtItsPath() const noexcept {
    HANDLE h = CreateFileW(path_.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION now{};
    BY_HANDLE_FILE_INFORMATION opened{};
    const bool same = GetFileInformationByHandle(h, &now) &&
                      GetFileInformationByHandle(static_cast<HANDLE>(handle_), &opened) &&
                      now.dwVolumeSerialNumber == opened.dwVolumeSerialNumber &&
                      now.nFileIndexHigh == opened.nFileIndexHigh &&
                      now.nFileIndexLow == opened.nFileIndexLow;
    CloseHandle(h);
    return same;
}

bool WriteFolder::nameTaken(const fs::path& name) const {
    failIfInjected(Point::lookUp, "cannot look up a name in the write folder");
    std::error_code ec;
    // The entry itself, not what a link at the name leads to.
    const fs::file_status status = fs::symlink_status(path_ / name, ec);
    if (ec && status.type() != fs::file_type::not_found) {
        throw std::system_error(ec, "cannot look up a name in the write folder");
    }
    return status.type() != fs::file_type::not_found;
}

std::optional<std::uint64_t> WriteFolder::sizeOf(const fs::path& name) const noexcept {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW((path_ / name).c_str(), GetFileExInfoStandard, &data)) {
        return std::nullopt;
    }
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

WriteFolder::PublishResult WriteFolder::publish(const fs::path& temporaryName,
                                                const fs::path& finalName) const {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when anything has the final name;
    // MOVEFILE_WRITE_THROUGH returns only once the new entry is on the device.
    failIfInjected(Point::publish, "cannot publish the output");
    if (MoveFileExW((path_ / temporaryName).c_str(), (path_ / finalName).c_str(),
                    MOVEFILE_WRITE_THROUGH)) {
        return {Publication::published, {}};
    }
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
        return {Publication::nameTaken, {}};
    }
    throw std::system_error(static_cast<int>(error), std::system_category(),
                            "cannot publish the output");
}

bool WriteFolder::remove(const fs::path& name) const noexcept {
    if (faults::injected(Point::remove) != 0) {
        return false;
    }
    return DeleteFileW((path_ / name).c_str()) != 0;
}

ExclusiveOutputFile::ExclusiveOutputFile(const WriteFolder& folder, const fs::path& name) {
    // CREATE_NEW fails when any entry exists at the path; FILE_FLAG_OPEN_REPARSE_POINT keeps a
    // link at the path from being followed.
    const fs::path path = folder.path() / name;
    failIfInjected(Point::createOutput, "cannot create the output file");
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        throwLastError("cannot create the output file");
    }
    handle_ = h;
    // The file must have landed in the folder the batch opened, not wherever its path leads
    // now.
    bool inFolder = false;
    try {
        const std::wstring file = finalPathOf(h);
        const std::wstring chosen = finalPathOf(static_cast<HANDLE>(folder.handle()));
        inFolder = file.size() > chosen.size() && file.compare(0, chosen.size(), chosen) == 0 &&
                   (file[chosen.size()] == L'\\' || file[chosen.size()] == L'/') &&
                   file.find_first_of(L"\\/", chosen.size() + 1) == std::wstring::npos;
    } catch (...) {
    }
    if (!inFolder) {
        CloseHandle(h);
        handle_ = nullptr;
        DeleteFileW(path.c_str());
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                                "the write folder has moved");
    }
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
        std::size_t allowed = left < (1u << 30) ? left : (1u << 30);
        if (const int fault = faults::injectedTransfer(Point::writeOutput, allowed); fault != 0) {
            throw std::system_error(fault, std::generic_category(), "cannot write the output file");
        }
        DWORD done = 0;
        if (allowed > 0 && !WriteFile(static_cast<HANDLE>(handle_), p, static_cast<DWORD>(allowed),
                                      &done, nullptr)) {
            throwLastError("cannot write the output file");
        }
        if (done == 0) {
            throw std::system_error(std::make_error_code(std::errc::io_error));
        }
        p += done;
        left -= done;
    }
}

void ExclusiveOutputFile::flushToDevice() {
    if (handle_ != nullptr) {
        failIfInjected(Point::flushOutput, "cannot flush the output file");
        if (!FlushFileBuffers(static_cast<HANDLE>(handle_))) {
            throwLastError("cannot flush the output file");
        }
    }
}

void ExclusiveOutputFile::close() {
    HANDLE h = static_cast<HANDLE>(handle_);
    handle_ = nullptr;
    if (h != nullptr && !CloseHandle(h)) {
        throwLastError("cannot close the output file");
    }
    if (h != nullptr) {
        failIfInjected(Point::closeOutput, "cannot close the output file");
    }
}

#else

namespace {

[[noreturn]] void throwErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

WriteFolder::WriteFolder(fs::path path, PublishMethod method)
    : path_(std::move(path)), method_(method) {
    const int fd = callUnlessInjected(Point::openFolder, [&] {
        return ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    });
    if (fd < 0) {
        throwErrno("cannot open the write folder");
    }
    struct stat s {};
    if (callUnlessInjected(Point::inspect, [&] { return ::fstat(fd, &s); }) != 0) {
        const int error = errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(), "cannot open the write folder");
    }
    fd_ = fd;
    device_ = static_cast<std::uint64_t>(s.st_dev);
    inode_ = static_cast<std::uint64_t>(s.st_ino);
}

WriteFolder::~WriteFolder() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool WriteFolder::stillAtItsPath() const noexcept {
    struct stat s {};
    return ::stat(path_.c_str(), &s) == 0 && static_cast<std::uint64_t>(s.st_dev) == device_ &&
           static_cast<std::uint64_t>(s.st_ino) == inode_;
}

bool WriteFolder::nameTaken(const fs::path& name) const {
    struct stat s {};
    // The entry itself: a link at the name takes it, wherever it leads (or if it leads nowhere).
    if (callUnlessInjected(Point::lookUp, [&] {
            return ::fstatat(fd_, name.c_str(), &s, AT_SYMLINK_NOFOLLOW);
        }) == 0) {
        return true;
    }
    if (errno == ENOENT || errno == ENOTDIR) {
        return false;
    }
    throwErrno("cannot look up a name in the write folder");
}

std::optional<std::uint64_t> WriteFolder::sizeOf(const fs::path& name) const noexcept {
    struct stat s {};
    if (callUnlessInjected(Point::lookUp, [&] {
            return ::fstatat(fd_, name.c_str(), &s, AT_SYMLINK_NOFOLLOW);
        }) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(s.st_size);
}

WriteFolder::PublishResult WriteFolder::publish(const fs::path& temporaryName,
                                                const fs::path& finalName) const {
    bool moved = false;
#ifdef __linux__
    if (method_ == PublishMethod::renameNoReplace) {
        if (callUnlessInjected(Point::publish, [&] {
                return ::renameat2(fd_, temporaryName.c_str(), fd_, finalName.c_str(),
                                   RENAME_NOREPLACE);
            }) == 0) {
            moved = true;
        } else if (errno == EEXIST) {
            return {Publication::nameTaken, {}};
        } else if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            throwErrno("cannot publish the output");
        }
        // Otherwise this file system cannot rename without replacing: a new link serves.
    }
#endif
    if (!moved) {
        if (callUnlessInjected(Point::link, [&] {
                return ::linkat(fd_, temporaryName.c_str(), fd_, finalName.c_str(), 0);
            }) != 0) {
            if (errno == EEXIST) {
                return {Publication::nameTaken, {}};
            }
            throwErrno("cannot publish the output");
        }
        // The file is complete under its final name now; a temporary name that cannot be
        // removed is only a second name for it.
        callUnlessInjected(Point::remove,
                           [&] { return ::unlinkat(fd_, temporaryName.c_str(), 0); });
    }
    // The new entry reaches the device before the caller reports success. A folder the system
    // cannot flush (EINVAL) has nothing more to do; any other failure means the file system
    // itself is failing: the file is complete under its final name, but nothing says it
    // would survive a power cut, and the caller must say so.
    if (callUnlessInjected(Point::flushFolder, [&] { return ::fsync(fd_); }) != 0 &&
        errno != EINVAL) {
        return {Publication::unconfirmed, std::error_code(errno, std::generic_category())};
    }
    return {Publication::published, {}};
}

bool WriteFolder::remove(const fs::path& name) const noexcept {
    return callUnlessInjected(Point::remove, [&] { return ::unlinkat(fd_, name.c_str(), 0); }) == 0;
}

ExclusiveOutputFile::ExclusiveOutputFile(const WriteFolder& folder, const fs::path& name) {
    // O_EXCL with O_CREAT fails on any existing entry and never follows a link at the name;
    // O_NOFOLLOW says the same for systems that read the flags loosely. A decrypted file is
    // somebody's secret: it is the owner's alone (0600), whatever the umask; so is an encrypted
    // one, which tells others at least how long the secret is and when it was made.
    const int fd = callUnlessInjected(Point::createOutput, [&] {
        return ::openat(folder.descriptor(), name.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    });
    if (fd < 0) {
        throwErrno("cannot create the output file");
    }
    fd_ = fd;
}

ExclusiveOutputFile::~ExclusiveOutputFile() {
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
        std::size_t allowed = left;
        ssize_t done = 0;
        if (const int fault = faults::injectedTransfer(Point::writeOutput, allowed); fault != 0) {
            errno = fault;
            done = -1;
        } else if (allowed > 0) {
            done = ::write(fd_, p, allowed);
        }
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno("cannot write the output file");
        }
        if (done == 0) {
            throw std::system_error(std::make_error_code(std::errc::no_space_on_device));
        }
        p += done;
        left -= static_cast<std::size_t>(done);
        written_ += static_cast<std::uint64_t>(done);
    }
#ifdef __linux__
    // Advice only: the flush at the end reports what went wrong. Written bytes go to the
    // device as they come, a few hundred kilobytes at a time; once a whole step is in its hands,
    // waiting for it keeps at most two steps of the file waiting in memory.
    const std::uint64_t step = faults::writebackStep(kWritebackStep);
    if (tuning().writebackKicks &&
        written_ - handedToWriteback_ >= std::min<std::uint64_t>(step, kWritebackAtOnce)) {
        if (handedToWriteback_ - settled_ >= step) {
            ::sync_file_range(fd_, static_cast<off_t>(settled_),
                              static_cast<off_t>(handedToWriteback_ - settled_),
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                  SYNC_FILE_RANGE_WAIT_AFTER);
            settled_ = handedToWriteback_;
        }
        ::sync_file_range(fd_, static_cast<off_t>(handedToWriteback_),
                          static_cast<off_t>(written_ - handedToWriteback_), SYNC_FILE_RANGE_WRITE);
        handedToWriteback_ = written_;
    }
#endif
}

void ExclusiveOutputFile::flushToDevice() {
    if (fd_ < 0) {
        throw std::system_error(std::make_error_code(std::errc::bad_file_descriptor));
    }
    const int done = callUnlessInjected(Point::flushOutput, [&] {
#ifdef __linux__
        return ::fdatasync(fd_);
#else
        return ::fsync(fd_);
#endif
    });
    if (done != 0 && errno != EINVAL) {
        throwErrno("cannot flush the output file");
    }
}

void ExclusiveOutputFile::close() {
    const int fd = fd_;
    fd_ = -1;
    // The descriptor is gone after close() whatever it returns, so it is never retried.
    if (fd < 0) {
        return;
    }
    int done = ::close(fd);
    if (const int fault = faults::injected(Point::closeOutput); fault != 0) {
        errno = faults::errorOf(fault);
        done = -1;
    }
    if (done != 0 && errno != EINTR) {
        throwErrno("cannot close the output file");
    }
}

#endif

} // namespace vextrel
