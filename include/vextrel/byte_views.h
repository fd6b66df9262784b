#pragma once

// The same bytes seen as characters or as bytes, without a copy: the engines take passwords and
// texts as UTF-8 characters and work on them as bytes.

#include <cstdint>
#include <span>
#include <string_view>

namespace vextrel {

inline std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string_view charsOf(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace vextrel
