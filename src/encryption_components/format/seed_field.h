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
// does not unmask to valid UTF-8 (isValidUtf8, vextrel/utf8_text.h).
std::optional<std::string> readSeedField(std::span<const std::uint8_t> field);

} // namespace vextrel
