#pragma once

#include "vextrel/secure_bytes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vextrel {

// The message seed XORed with the header mask (format/header_mask.h): the first 64 bytes of an
// encrypted file, and the 64 bytes a text's header piece is the base64 of.
SecureBytes makeSeedField(std::string_view messageSeed);

// The message seed a seed field holds, or nothing when the field is shorter than 64 bytes or
// does not unmask to valid UTF-8 (isValidUtf8, vextrel/utf8_text.h).
std::optional<std::string> readSeedField(std::span<const std::uint8_t> field);

// The message seed a text's header piece holds: every byte the piece decodes to (64, 65 or 66),
// unmasked. Nothing when the piece is not base64 or the seed is not valid UTF-8.
std::optional<SecureBytes> readHeaderPiece(std::string_view piece);

} // namespace vextrel
