#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace vextrel {

// Called from the deriving thread every few thousand steps with the number of steps done.
using ChainProgress = std::function<void(std::size_t stepsDone)>;

// The hash chain under every cipher stream:
//   d1 = SHA-512(start || hash), di = SHA-512(d(i-1) || hash) for i = 2..steps,
// written as the byte-reversed concatenation d1 || ... || d(steps) into out, which must hold
// 64 * steps bytes. Digest i therefore lands, reversed, at offset 64 * (steps - i).
void deriveReversedChain(std::span<const std::uint8_t> start, std::span<const std::uint8_t> hash,
                         std::size_t steps, std::uint8_t* out,
                         const ChainProgress* progress = nullptr);

// Derives two chains that share one 64-byte hash, each as deriveReversedChain would, both on
// the calling thread at once. Returns false, having done nothing, when this processor lacks the
// vector instructions that make the pair cost about as much as one chain.
bool deriveReversedChainPair(std::span<const std::uint8_t> startA,
                             std::span<const std::uint8_t> startB,
                             std::span<const std::uint8_t> hash, std::size_t steps,
                             std::uint8_t* outA, std::uint8_t* outB,
                             const ChainProgress* progress = nullptr);

// Whether deriveReversedChainPair can run here.
bool chainPairAvailable() noexcept;

// The reference the benchmarks compare against: a bare chain of `steps` SHA-512 steps over a
// 64-byte value and a 64-byte key, done the fastest way this platform offers, writing nothing
// but the final digest into last (64 bytes).
void referenceChain(std::span<const std::uint8_t, 64> start, std::span<const std::uint8_t, 64> key,
                    std::size_t steps, std::uint8_t* last);

} // namespace vextrel
