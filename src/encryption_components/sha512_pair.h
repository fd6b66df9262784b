#pragma once

#include "vextrel/sha512_chain.h"

#include <cstddef>
#include <cstdint>

namespace vextrel::detail {

// True when this processor can run chainPairKernel.
bool chainPairKernelAvailable() noexcept;

// Which steps of a chain a call derives: from..to of a chain `steps` long (2 <= from, and
// to <= steps; nothing when to < from).
struct StepRange {
    std::size_t from = 2;
    std::size_t to = 0;
    std::size_t steps = 0;
};

// Steps range.from..range.to of two chains that share one 64-byte key, both on the calling
// thread: each 64-bit lane of a vector register carries one chain, so the two cost little more
// than one. digestA and digestB hold the chains' digests of step range.from - 1 (64 bytes each,
// as SHA-512 gives them) and are left holding those of step range.to. The digests of the steps
// are written to outA and outB exactly as deriveReversedChain writes them, and only the last
// `kept` digests of the whole chains (see deriveReversedChain). progress is called every few
// thousand steps with the number of the step reached. Call only when chainPairKernelAvailable().
void chainPairKernel(std::uint8_t* digestA, std::uint8_t* digestB, const std::uint8_t* key,
                     const StepRange& range, std::uint8_t* outA, std::uint8_t* outB,
                     const ChainProgress* progress, std::size_t kept);

} // namespace vextrel::detail
