/*
 * Masks a buffer in place, stopping at the shorter of buffer and mask, so any span length is
 * accepted.
 */
#include "format/header_mask.h"

#include <algorithm>

namespace vextrel {

void applyHeaderMask(std::span<std::uint8_t> bytes) noexcept {
    const std::size_t count = std::min(bytes.size(), kHeaderMask.size());
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] ^= kHeaderMask[i];
    }
}

} // namespace vextrel
