#pragma once

#include <cstddef>

namespace vextrel {

// The limits of the text ciphertext that the fronts need (docs/FORMAT.md, "Limits and
// results"); the pieces they come from are inside the engines, in format/text_format.h.

// The most UTF-8 bytes a text may have after trimming. It keeps the longest body (lead-in
// included) inside one 16,000,000-byte stream.
inline constexpr std::size_t kTextMaxPlainBytes = 15'750'000;
// The longest ciphertext the decryptor takes in, in characters: the header piece, the base64
// of the longest body it accepts, the check piece.
inline constexpr std::size_t kTextMaxCiphertextLength = 21'001'468;

} // namespace vextrel
