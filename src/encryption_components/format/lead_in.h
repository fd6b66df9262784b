#pragma once

#include "vextrel/gearbox.h"
#include "vextrel/secure_bytes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vextrel {

// The lead-in block that opens the body of both formats (docs/FORMAT.md, "Body" and "Layout"):
// the padding length P, P characters of padding text, the 16-byte chain seed and, in a file
// only, the plain length, 8 bytes, signed, most significant byte first. Its plain bytes are the
// check chain's first block.
enum class LeadInKind { text, file };

inline constexpr std::size_t kPlainLengthSize = 8;

// The bytes of a lead-in block whose padding length is paddingLength.
constexpr std::size_t leadInSize(LeadInKind kind, std::size_t paddingLength) noexcept {
    return 1 + paddingLength + kChainSeedSize + (kind == LeadInKind::file ? kPlainLengthSize : 0);
}

// The plain lead-in block of a text, and of a file of plainLength bytes. padding is at most
// 255 characters.
SecureBytes makeTextLeadIn(std::string_view padding, std::span<const std::uint8_t> chainSeed);
SecureBytes makeFileLeadIn(std::string_view padding, std::span<const std::uint8_t> chainSeed,
                           std::uint64_t plainLength);

// A plain lead-in block as a reader takes it: views into the block.
struct LeadIn {
    // The whole block, the check chain's first block.
    std::span<const std::uint8_t> block;
    std::span<const std::uint8_t> chainSeed;
    // A file's plain length as it deciphers, any value (under a wrong password it is
    // arbitrary, zero and negative ones included); 0 in a text.
    std::int64_t plainLength = 0;
};

// Reads a plain lead-in block of kind: bytes holds the block (its first byte deciphered tells
// how long it is) and may go on past it. Throws std::invalid_argument when bytes is shorter
// than the block its first byte announces.
LeadIn readLeadIn(LeadInKind kind, std::span<const std::uint8_t> bytes);

} // namespace vextrel
