/*
 * Converts bytes to lowercase hex text and back, so tests can write binary values as readable
 * strings.
 */
#pragma once

#include "vextrel/byte_views.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vextrel::test {

inline std::string toHex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

inline std::vector<std::uint8_t> fromHex(std::string_view hex) {
    // Setting bit 0x20 folds upper case into lower, so 'B' and 'b' both give 11. Callers must pass
    // hex digits only.
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    }
    return out;
}

using vextrel::bytesOf;

} // namespace vextrel::test
