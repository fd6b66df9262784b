#pragma once

#include "vextrel/sha512_chain.h"

#include <cstddef>
#include <cstdint>

namespace vextrel::detail {

// True when this processor can run chainPairKernel.
bool chainPairKernelAvailable() noexcept;

// Steps 2..steps of two chains that share one 64-byte key, both on the calling thread: each
// 64-bit lane of a vector register carries one chain, so the two cost little more than one.
// firstA and firstB are the chains' first digests (64 bytes each); the digests of steps 2..steps
// are written to outA and outB exactly as deriveReversedChain writes them. progress is called
// every few thousand steps with the steps done. Call only when chainPairKernelAvailable().
// Only the last `kept` digests are written (see deriveReversedChain).
void chainPairKernel(const std::uint8_t* firstA, const std::uint8_t* firstB,
                     const std::uint8_t* key, std::size_t steps, std::uint8_t* outA,
                     std::uint8_t* outB, const ChainProgress* progress, std::size_t kept);

} // namespace vextrel::detail
