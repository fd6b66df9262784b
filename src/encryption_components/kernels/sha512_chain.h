#pragma once

#include "vextrel/secure_bytes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <span>

namespace vextrel {

// SHA-512 of the parts one after the other: the password hash and a message's shuffle key.
SecureBytes sha512Of(std::initializer_list<std::span<const std::uint8_t>> parts);

// Called from the deriving thread every few thousand steps with the number of steps done.
using ChainProgress = std::function<void(std::size_t stepsDone)>;

// For `kept` below: every digest of the chain.
inline constexpr std::size_t kAllDigests = std::numeric_limits<std::size_t>::max();

// The hash chain under every cipher stream:
//   d1 = SHA-512(start || hash), di = SHA-512(d(i-1) || hash) for i = 2..steps,
// written as the byte-reversed concatenation d1 || ... || d(steps) into out. Digest i therefore
// lands, reversed, at offset 64 * (steps - i).
// A message reads only the start of its stream, which comes from the chain's last digests: only
// the last min(kept, steps) digests are written, so out must hold 64 * min(kept, steps) bytes,
// and they are the same bytes as the start of the whole stream.
void deriveReversedChain(std::span<const std::uint8_t> start, std::span<const std::uint8_t> hash,
                         std::size_t steps, std::uint8_t* out,
                         const ChainProgress* progress = nullptr, std::size_t kept = kAllDigests);

// Two chains that share one 64-byte hash, derived at the same time: one on the calling thread,
// the other on a partner thread, the two trading chains when one core runs slower, so that the
// pair costs one chain's time. progress, when given, is called on the calling thread only, with
// the steps both chains have done together (of 2 * steps); if it throws, the other chain is
// stopped and waited for before the exception leaves. With another hash length the chains run one
// after the other on the calling thread. Work that needs neither chain, done while one chain of a
// pair is finished and the other is not: two cores rarely end a pair together (a few hundred
// microseconds apart is common), and the thread that ends first would wait. Each call does a small
// piece (tens of microseconds) and returns whether there is more to do now. It is called on one
// thread at a time, by whichever ended first, and must not throw.
using ChainSideWork = std::function<bool()>;

struct TwoChains {
    std::span<const std::uint8_t> startA;
    std::span<const std::uint8_t> startB;
    std::span<const std::uint8_t> hash;
    std::size_t steps = 0;
    std::uint8_t* outA = nullptr; // 64 * min(kept, steps) bytes each
    std::uint8_t* outB = nullptr;
    std::size_t kept = kAllDigests;
    const ChainProgress* progress = nullptr;
    const ChainSideWork* sideWork = nullptr;
};
void deriveTwoChains(const TwoChains& chains);

// The reference the benchmarks compare against: a bare chain of `steps` SHA-512 steps over a
// 64-byte value and a 64-byte key, done the fastest way this platform offers, writing nothing
// but the final digest into last (64 bytes).
void referenceChain(std::span<const std::uint8_t, 64> start, std::span<const std::uint8_t, 64> key,
                    std::size_t steps, std::uint8_t* last);

} // namespace vextrel
