#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vextrel {

// The header mask (docs/FORMAT.md, "The fixed constants"): 155 fixed bytes that hide the
// message seed at the head of both formats. Derived by tools/gen_cipher_tables.py and defined
// with the tables in cipher/cipher_tables.cpp; part of both formats forever.
inline constexpr std::size_t kHeaderMaskSize = 155;
extern const std::array<std::uint8_t, kHeaderMaskSize> kHeaderMask;

// XORs byte i of bytes with mask byte i, for the first kHeaderMaskSize bytes: masks a message
// seed, and unmasks it again. The seed field of a file and the header piece of a text are both
// made and read through this.
void applyHeaderMask(std::span<std::uint8_t> bytes) noexcept;

} // namespace vextrel
