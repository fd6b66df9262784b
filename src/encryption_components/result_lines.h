#pragma once

#include "vextrel/direction.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace vextrel {

// Result lines that both the batch and the chunk functions give.

// "*Cancelled, not processed: " and the input's path.
std::string cancelledLine(const std::filesystem::path& input);
// "*Cannot check, ", the reason, ": " and the path the file system would not look up.
std::string cannotCheckLine(const std::error_code& code, const std::filesystem::path& path);
// The line for a target name that something already has, in the batch's direction.
std::string targetExistsLine(Direction direction, const std::filesystem::path& target);

} // namespace vextrel
