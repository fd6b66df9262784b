#pragma once

#include <string>
#include <vector>

namespace vextrel::cli {

// A JSON array of strings (RFC 8259), with control characters escaped and UTF-8 passed through.
std::string jsonStringArray(const std::vector<std::string>& items);

} // namespace vextrel::cli
