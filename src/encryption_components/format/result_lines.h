#pragma once

#include "vextrel/direction.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace vextrel {

// Result lines that both the batch and the chunk functions give.

// A path as result lines show it: its UTF-8 bytes as they stand.
std::string displayPath(const std::filesystem::path& path);

// "*Cancelled, not processed: " and the input's path.
std::string cancelledLine(const std::filesystem::path& input);
// "*Cannot check, ", the reason, ": " and the path the file system would not look up.
std::string cannotCheckLine(const std::error_code& code, const std::filesystem::path& path);
// The line for a target name that something already has, in the batch's direction.
std::string targetExistsLine(Direction direction, const std::filesystem::path& target);
// "*Encrypt process failed, " or "*Decrypt process failed, ", the input's path and ".", then
// the reason, when there is one, as a sentence of its own.
std::string processFailedLine(Direction direction, const std::filesystem::path& input,
                              std::string_view reason);
// Why the exception being handled ended a run, in the system's words ("No space left on
// device") or the engine's own; empty when nothing more can be said. Call only inside a catch.
std::string reasonOfCurrentException();
// A complete output under its final name whose folder entry the system could not confirm on
// the device.
std::string notConfirmedLine(const std::filesystem::path& target, const std::error_code& reason);
// An input that exists but is not a regular file: what it is instead, and its path. Empty when
// the path names a regular file or nothing at all.
std::string notARegularFileLine(const std::filesystem::path& input);

} // namespace vextrel
