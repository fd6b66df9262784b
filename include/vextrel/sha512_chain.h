#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>

namespace vextrel {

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

// Derives two chains that share one 64-byte hash, each as deriveReversedChain would, both on
// the calling thread at once. Returns false, having done nothing, when this processor lacks the
// vector instructions that make the pair cost about as much as one chain.
bool deriveReversedChainPair(std::span<const std::uint8_t> startA,
                             std::span<const std::uint8_t> startB,
                             std::span<const std::uint8_t> hash, std::size_t steps,
                             std::uint8_t* outA, std::uint8_t* outB,
                             const ChainProgress* progress = nullptr,
                             std::size_t kept = kAllDigests);

// Whether deriveReversedChainPair can run here.
bool chainPairAvailable() noexcept;

// How the two chains of a message or a file generation are derived. Which is faster depends on
// the processor (the vector kernel beats two threads on some, loses on others), so by default
// it is measured.
enum class ChainKernel {
    measured,   // the faster of the two below on this processor, measured once per process
    twoThreads, // one scalar chain on the calling thread, the other on a second thread
    paired,     // both chains in the lanes of one vector register, on the calling thread
};

// What the measurement in this process found: the best time of `steps` steps of both chains
// with each kernel (paired is 0 where the processor lacks it) and the kernel chosen. Two
// threads are counted as one scalar chain's time on one thread where a second core exists
// (the two run side by side), twice that where none does.
struct ChainKernelChoice {
    ChainKernel kernel = ChainKernel::twoThreads;
    std::size_t steps = 0;
    double twoThreadsMicroseconds = 0;
    double pairedMicroseconds = 0;
};

// The kernels are measured once per process. The first derivation with the measured kernel
// whose chains are long enough (a message's or a file generation's are) measures them on its
// own first steps, in a few alternating rounds, so the measurement costs next to nothing and
// the rest of its chains already runs on the faster kernel. measuredChainKernel returns that
// choice; called before any such derivation, it measures for a millisecond or two itself
// (thread-safe), then returns the same answer for the life of the process. When the measured
// choice is two threads, the paired kernel carries both chains until the second thread runs,
// where it does more on one core than a scalar chain would alone.
const ChainKernelChoice& measuredChainKernel();

// The kernel that will run for `wanted`: measured becomes the measured choice, and paired
// becomes twoThreads where the processor cannot pair chains.
ChainKernel resolveChainKernel(ChainKernel wanted);

// Two chains that share one 64-byte hash, derived with one kernel. progress, when given, is
// called on the calling thread only, with the steps both chains have done together (of
// 2 * steps); if it throws, the other chain is stopped and waited for before the exception
// leaves. With another hash length the chains run one after the other on the calling thread.
// Work that needs neither chain, done while one chain of a pair is finished and the other is
// not: two cores rarely end a pair together (a few hundred microseconds apart is common), and
// the thread that ends first would wait. Each call does a small piece (tens of microseconds)
// and returns whether there is more to do now. It is called on one thread at a time, by
// whichever ended first, and must not throw.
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
    // Taken up on two threads only (with the paired kernel both chains end together).
    const ChainSideWork* sideWork = nullptr;
};
void deriveTwoChains(const TwoChains& chains, ChainKernel kernel = ChainKernel::measured);

// The reference the benchmarks compare against: a bare chain of `steps` SHA-512 steps over a
// 64-byte value and a 64-byte key, done the fastest way this platform offers, writing nothing
// but the final digest into last (64 bytes).
void referenceChain(std::span<const std::uint8_t, 64> start, std::span<const std::uint8_t, 64> key,
                    std::size_t steps, std::uint8_t* last);

} // namespace vextrel
