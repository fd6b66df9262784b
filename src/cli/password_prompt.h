#pragma once

#include "vextrel/secure_bytes.h"

#include <optional>
#include <string>

namespace vextrel::cli {

// Asks for a password on the controlling terminal with echo off. Empty when there is no
// terminal to ask on.
std::optional<SecureBytes> askPassword(const std::string& prompt);

// The first line of a file, without its line break. Empty when the file cannot be read.
std::optional<SecureBytes> readPasswordFile(const std::string& path);

} // namespace vextrel::cli
