#pragma once

#include "vextrel/secure_bytes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vextrel {

// The first 64 bytes of an encrypted file: the message seed XORed with the header mask.
SecureBytes makeSeedField(std::string_view messageSeed);

// The message seed a seed field holds, or nothing when the field is shorter than 64 bytes or
// does not unmask to well-formed UTF-8.
std::optional<std::string> readSeedField(std::span<const std::uint8_t> field);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut sequence.
bool isWellFormedUtf8(std::span<const std::uint8_t> bytes) noexcept;

} // namespace vextrel
