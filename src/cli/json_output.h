#pragma once

#include <string>
#include <vector>

namespace vextrel::cli {

// A JSON array of strings (RFC 8259) that is always valid UTF-8, whatever bytes the items
// hold: '"' and '\' are escaped, line break, carriage return and tab as \n, \r and \t, the
// other control characters (U+0000..U+001F, U+007F, U+0080..U+009F) as \u00XX, and each byte
// that is not part of valid UTF-8 as \ufffd, the replacement character. Every other
// character is written as it is. A path that is not UTF-8 is thus shown approximately; the
// array keeps one item per input in input order, so an item's position still names its file.
std::string jsonStringArray(const std::vector<std::string>& items);

} // namespace vextrel::cli
