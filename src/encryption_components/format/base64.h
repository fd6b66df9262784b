#pragma once

#include "vextrel/secure_bytes.h"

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

// Writes base64EncodedLength(bytes.size()) characters to out. Runs whose length is a
// multiple of 3 encode without padding, so a long run can be encoded in parts.
void encodeBase64To(std::span<const std::uint8_t> bytes, char* out) noexcept;
void appendBase64(std::string& out, std::span<const std::uint8_t> bytes);
std::string encodeBase64(std::span<const std::uint8_t> bytes);

// The number of bytes a text of this length and padding decodes to, valid or not (0 for a
// length that is not a multiple of 4).
std::size_t base64DecodedLength(std::string_view text) noexcept;
// Writes base64DecodedLength(text) bytes to out; false when the text is not valid base64 by
// the rules above (out then holds an unspecified part of the bytes).
bool decodeBase64To(std::string_view text, std::uint8_t* out) noexcept;
// The decoded bytes, or nothing when the text is not valid base64 by the rules above.
std::optional<SecureBytes> decodeBase64(std::string_view text);

} // namespace vextrel
