#pragma once

#include "vextrel/secure_bytes.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace vextrel::cli {

// The longest password line taken, in bytes, without its line break. Far beyond any
// passphrase a person types or a password manager makes, and small enough that a file without
// a line break (/dev/zero) is refused after 64 KiB instead of filling memory.
inline constexpr std::size_t kMaxPasswordLineBytes = 65'536;

struct PasswordLine {
    enum class Status { Read, Unavailable, TooLong };
    Status status = Status::Unavailable;
    // The line without its line break ("\n" or "\r\n"), in a buffer locked in memory where
    // the system allows.
    SecureBytes bytes;
};

// Asks for a password on the controlling terminal with echo off. Unavailable when there is
// no terminal to ask on.
PasswordLine askPassword(const std::string& prompt);

// The first line of a file. Unavailable when the file cannot be opened or read; TooLong when
// no line break comes within kMaxPasswordLineBytes bytes (nothing more is read).
PasswordLine readPasswordFile(const std::filesystem::path& path);

} // namespace vextrel::cli
