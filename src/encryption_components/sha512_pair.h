#pragma once

#include "sha512_chain.h"

#include <cstddef>
#include <cstdint>

namespace vextrel::detail {

// True when this processor can run chainPairKernel.
bool chainPairKernelAvailable() noexcept;

// Steps done + 1 .. until of two chains of `steps` steps that share one 64-byte key, both on the
// calling thread: each 64-bit lane of a vector register carries one chain, so the two cost
// little more than one. digestA and digestB hold the chains' digests of step `done` (64 bytes
// each) and are replaced by those of step `until`; the digests in between are written to outA
// and outB exactly as deriveReversedChain writes them. progress is called every few thousand
// steps with the steps done. Call only when chainPairKernelAvailable().
void chainPairKernel(std::uint8_t* digestA, std::uint8_t* digestB, const std::uint8_t* key,
                     std::size_t done, std::size_t until, std::size_t steps, std::uint8_t* outA,
                     std::uint8_t* outB, const ChainProgress* progress);

} // namespace vextrel::detail
