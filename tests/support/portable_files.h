#pragma once

// File-system steps the tests need on Linux and on Windows alike: a fresh folder, an exclusive
// create like the engine's own, and links where the system lets a test make them.
#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vextrel::test {

// A new, empty folder under the system's temporary folder, named prefix + random letters.
inline std::filesystem::path makeTemporaryFolder(const std::string& prefix) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937_64 random((std::uint64_t{seed()} << 32) ^ seed());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 10; ++i) {
            name += kLetters[random() % (sizeof kLetters - 1)];
        }
        // create_directory says false when the name is taken: never a folder of someone else.
        if (std::filesystem::create_directory(base / name)) {
            return base / name;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

// Creates path and writes bytes into it only when nothing exists there, as the engine
// creates its outputs (O_EXCL; _O_EXCL on Windows, where the C runtime's fopen "x" is not
// exclusive). False when the path was taken or the write failed.
inline bool createExclusively(const std::filesystem::path& path,
                              const std::vector<std::uint8_t>& bytes) {
#ifdef _WIN32
    const int fd =
        _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        return false;
    }
    const bool written = _write(fd, bytes.data(), static_cast<unsigned>(bytes.size())) ==
                         static_cast<int>(bytes.size());
    return _close(fd) == 0 && written;
#else
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written =
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && written;
#endif
}

inline bool isSymlink(const std::filesystem::path& path);

// A symbolic link at link to target (which need not exist). On Windows a reparse point made
// with CreateSymbolicLinkW, the call std::filesystem::create_symlink is missing from in mingw's
// library. False when the system does not let the test make one: Windows without developer
// mode or the privilege, and wine (8.0), whose CreateSymbolicLinkW reports success and makes
// nothing.
inline bool makeSymlink(const std::filesystem::path& target, const std::filesystem::path& link) {
#ifdef _WIN32
    return CreateSymbolicLinkW(link.c_str(), target.c_str(),
                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0 &&
           isSymlink(link);
#else
    std::error_code ec;
    std::filesystem::create_symlink(target, link, ec);
    return !ec;
#endif
}

// Whether path itself is a link (not followed); mingw's std::filesystem follows it.
inline bool isSymlink(const std::filesystem::path& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    return std::filesystem::is_symlink(path);
#endif
}

} // namespace vextrel::test
