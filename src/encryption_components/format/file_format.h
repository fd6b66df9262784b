#pragma once

#include "vextrel/gearbox.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vextrel {

// Constants of the encrypted file (.vextrel). docs/FORMAT.md describes the layout.
inline constexpr std::string_view kEncryptedExtension = ".vextrel";
inline constexpr std::size_t kSeedFieldSize = kMessageSeedLength;
inline constexpr std::size_t kPlainLengthSize = 8;
// Padding-length byte, chain seed and plain length: the lead-in block without its padding.
inline constexpr std::size_t kLeadInFixedSize = 1 + kChainSeedSize + kPlainLengthSize;
// The longest lead-in block a padding-length byte can announce.
inline constexpr std::size_t kLeadInMaxSize = kLeadInFixedSize + 255;
// The first 32 bytes of every stream generation seed the next one and encipher nothing.
inline constexpr std::size_t kRenewalSeedSize = 32;
// A body remainder this short joins the check block before it.
inline constexpr std::uint64_t kCheckBlockTailJoin = 100;

// The first chunk of a file holds its seed field and the longest lead-in block, or the whole
// file: no chunk size is smaller.
inline constexpr std::size_t kLeastChunkSize = kSeedFieldSize + kLeadInMaxSize;

// Whether a check block that has just reached its size closes, given the stored plain
// length and the body bytes done so far. A zero or negative length (a wrong password or a
// damaged lead-in) never closes it.
constexpr bool checkBlockCloses(std::int64_t plainLength, std::uint64_t bodyDone) noexcept {
    return plainLength > 0 && static_cast<std::uint64_t>(plainLength) > bodyDone &&
           static_cast<std::uint64_t>(plainLength) - bodyDone > kCheckBlockTailJoin;
}

} // namespace vextrel
