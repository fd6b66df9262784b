#pragma once

#include "secure_bytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vextrel {

// Base64 as RFC 4648 section 4: the standard alphabet (A-Z a-z 0-9 + /) with "=" padding.
//
// Decoding is strict, so that every byte sequence has exactly one accepted spelling: the
// length must be a multiple of 4; "=" may only fill the last one or two places of the last
// group; every other character, a blank or line break included, is refused; and the bits
// that the padding leaves over in the last symbol must be zero ("QR==" is refused where
// "QQ==" is the one spelling of the byte 0x41).

std::size_t base64EncodedLength(std::size_t byteCount) noexcept;

void appendBase64(std::string& out, std::span<const std::uint8_t> bytes);
std::string encodeBase64(std::span<const std::uint8_t> bytes);

// The decoded bytes, or nothing when the text is not valid base64 by the rules above.
std::optional<SecureBytes> decodeBase64(std::string_view text);

} // namespace vextrel
