// The chain step is the floor of every run, so it avoids the generic digest interface: the
// 128-byte step input always pads to the same second block, and feeding both blocks to the
// low-level SHA-512 in one call, then reading the digest straight from the context's state,
// costs about 20% less per step than a reused EVP context. Those calls are deprecated in
// OpenSSL 3 (still present and fully supported there); they are used here, for the password
// hash (gearbox.cpp) and for the check chain (check_chain.cpp), and nowhere else. The generic
// interface would also set up OpenSSL's providers on its first use: some 3 ms and 70 page
// faults before a process's first digest.
#define OPENSSL_API_COMPAT 0x10101000L
#include "vextrel/sha512_chain.h"

#include "fault_points.h"
#include "sha512_pair.h"
#include "vextrel/secure_bytes.h"

#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <stdexcept>
#include <thread>

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#define VEXTREL_STREAM_STORES 1
#endif

namespace vextrel {
namespace {

constexpr std::size_t kDigestSize = 64;
constexpr std::size_t kProgressEvery = 4096;

void digestOnce(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                std::uint8_t* digest) {
    SHA512_CTX ctx{};
    const WipeOnExit ctxWipe{&ctx, sizeof ctx};
    const bool ok = faults::succeeded(faults::Point::digest, SHA512_Init(&ctx) == 1) &&
                    SHA512_Update(&ctx, a.data(), a.size()) == 1 &&
                    SHA512_Update(&ctx, b.data(), b.size()) == 1 &&
                    faults::succeeded(faults::Point::digest, SHA512_Final(digest, &ctx) == 1);
    if (!ok) {
        throw std::runtime_error("SHA-512 failed");
    }
}

void storeBigEndian(std::uint64_t v, std::uint8_t* out) {
    for (int k = 7; k >= 0; --k) {
        out[k] = static_cast<std::uint8_t>(v);
        v >>= 8;
    }
}

// Writes the digest held in the state words, byte-reversed, to out: word 7 first, each word
// least significant byte first.
#if VEXTREL_STREAM_STORES
// A stream is written once and read only after the whole chain is done, so on x86-64 (where
// a word in memory is little-endian) non-temporal stores skip fetching each line into the
// cache before it is overwritten; that fetch costs about a tenth of a chain's time.
void storeReversed(const SHA_LONG64* h, std::uint8_t* out) {
    for (int w = 7; w >= 0; --w) {
        _mm_stream_si64(reinterpret_cast<long long*>(out + 8 * (7 - w)),
                        static_cast<long long>(h[w]));
    }
}
void finishStores() {
    _mm_sfence();
}
#else
void storeReversed(const SHA_LONG64* h, std::uint8_t* out) {
    for (int w = 7; w >= 0; --w) {
        std::uint64_t v = h[w];
        for (int k = 0; k < 8; ++k) {
            *out++ = static_cast<std::uint8_t>(v);
            v >>= 8;
        }
    }
}
void finishStores() {}
#endif

void storeReversedBytes(const std::uint8_t* digest, std::uint8_t* out) {
    for (std::size_t k = 0; k < kDigestSize; ++k) {
        out[k] = digest[kDigestSize - 1 - k];
    }
}

// Step input laid out as SHA-512 will see it: previous digest, 64-byte key, then the fixed
// padding block of a 128-byte message (0x80, zeros, bit length 1024).
struct StepBlocks {
    std::array<std::uint8_t, 256> bytes{};

    explicit StepBlocks(const std::uint8_t* key) {
        std::memcpy(bytes.data() + 64, key, 64);
        bytes[128] = 0x80;
        bytes[254] = 0x04;
    }
};

// One chain step: the state of ctx afterwards holds SHA-512(blocks[0..127]).
inline void step(SHA512_CTX& ctx, const StepBlocks& blocks) {
    SHA512_Init(&ctx);
    SHA512_Update(&ctx, blocks.bytes.data(), blocks.bytes.size());
}

void fastChain(const std::uint8_t* first, const std::uint8_t* key, std::size_t steps,
               std::uint8_t* out, const ChainProgress* progress, std::size_t kept) {
    StepBlocks blocks(key);
    const WipeOnExit blocksWipe{blocks.bytes};
    std::memcpy(blocks.bytes.data(), first, kDigestSize);
    SHA512_CTX ctx{};
    const WipeOnExit ctxWipe{&ctx, sizeof ctx};
    for (std::size_t i = 2; i <= steps; ++i) {
        step(ctx, blocks);
        if (steps - i < kept) {
            storeReversed(ctx.h, out + kDigestSize * (steps - i));
        }
        for (int w = 0; w < 8; ++w) {
            storeBigEndian(ctx.h[w], blocks.bytes.data() + 8 * w);
        }
        if (progress != nullptr && i % kProgressEvery == 0) {
            (*progress)(i);
        }
    }
    finishStores();
}

void genericChain(const std::uint8_t* first, std::span<const std::uint8_t> key, std::size_t steps,
                  std::uint8_t* out, std::size_t kept) {
    std::array<std::uint8_t, kDigestSize> prev{};
    std::memcpy(prev.data(), first, kDigestSize);
    for (std::size_t i = 2; i <= steps; ++i) {
        digestOnce(prev, key, prev.data());
        if (steps - i < kept) {
            storeReversedBytes(prev.data(), out + kDigestSize * (steps - i));
        }
    }
    secureWipe(prev.data(), prev.size());
}

} // namespace

void deriveReversedChain(std::span<const std::uint8_t> start, std::span<const std::uint8_t> hash,
                         std::size_t steps, std::uint8_t* out, const ChainProgress* progress,
                         std::size_t kept) {
    if (steps == 0) {
        return;
    }
    std::array<std::uint8_t, kDigestSize> first{};
    digestOnce(start, hash, first.data());
    if (steps - 1 < kept) {
        storeReversedBytes(first.data(), out + kDigestSize * (steps - 1));
    }
    if (hash.size() == kDigestSize) {
        fastChain(first.data(), hash.data(), steps, out, progress, kept);
    } else {
        genericChain(first.data(), hash, steps, out, kept);
    }
    secureWipe(first.data(), first.size());
    if (progress != nullptr) {
        (*progress)(steps);
    }
}

bool chainPairAvailable() noexcept {
    return detail::chainPairKernelAvailable();
}

bool deriveReversedChainPair(std::span<const std::uint8_t> startA,
                             std::span<const std::uint8_t> startB,
                             std::span<const std::uint8_t> hash, std::size_t steps,
                             std::uint8_t* outA, std::uint8_t* outB, const ChainProgress* progress,
                             std::size_t kept) {
    if (!chainPairAvailable() || hash.size() != kDigestSize) {
        return false;
    }
    if (steps == 0) {
        return true;
    }
    std::array<std::uint8_t, kDigestSize> firstA{};
    std::array<std::uint8_t, kDigestSize> firstB{};
    const WipeOnExit wipeA{firstA.data(), firstA.size()};
    const WipeOnExit wipeB{firstB.data(), firstB.size()};
    digestOnce(startA, hash, firstA.data());
    digestOnce(startB, hash, firstB.data());
    if (steps - 1 < kept) {
        storeReversedBytes(firstA.data(), outA + kDigestSize * (steps - 1));
        storeReversedBytes(firstB.data(), outB + kDigestSize * (steps - 1));
    }
    detail::chainPairKernel(firstA.data(), firstB.data(), hash.data(), steps, outA, outB, progress,
                            kept);
    if (progress != nullptr) {
        (*progress)(steps);
    }
    return true;
}

namespace {

// Thrown inside the second thread's chain when the calling thread's chain has stopped.
struct PartnerStopped {};

void twoThreads(const TwoChains& c) {
    std::atomic<std::size_t> stepsB{0};
    std::atomic<bool> abandon{false};
    const ChainProgress onB = [&](std::size_t done) {
        stepsB.store(done, std::memory_order_relaxed);
        if (abandon.load(std::memory_order_relaxed)) {
            throw PartnerStopped{};
        }
    };
    const ChainProgress onA = [&](std::size_t done) {
        (*c.progress)(done + stepsB.load(std::memory_order_relaxed));
    };
    auto b = std::async(std::launch::async, [&] {
        deriveReversedChain(c.startB, c.hash, c.steps, c.outB, &onB, c.kept);
    });
    try {
        deriveReversedChain(c.startA, c.hash, c.steps, c.outA, c.progress ? &onA : nullptr, c.kept);
    } catch (...) {
        abandon.store(true, std::memory_order_relaxed);
        try {
            b.get();
        } catch (...) {
        }
        throw;
    }
    b.get();
    // The calling thread's chain may finish first; the last report counts both whole.
    if (c.progress != nullptr) {
        (*c.progress)(2 * c.steps);
    }
}

void pairedOnThisThread(const TwoChains& c) {
    const ChainProgress onBoth = [&c](std::size_t done) { (*c.progress)(2 * done); };
    if (!deriveReversedChainPair(c.startA, c.startB, c.hash, c.steps, c.outA, c.outB,
                                 c.progress ? &onBoth : nullptr, c.kept)) {
        throw std::logic_error("paired chains are not available");
    }
}

// Long enough to be measured to a few per cent, short enough (about two milliseconds in all)
// to cost a text message next to nothing.
constexpr std::size_t kMeasuredSteps = 1024;
constexpr int kMeasuredRounds = 3;

double microsecondsOf(const std::function<void()>& run) {
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    run();
    return std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
}

// Both candidates are timed on this one thread. Two threads on two free cores take as long as
// one chain takes on one of them, so that is what one chain here stands for; timing the two
// threads themselves over so short a chain mostly times the second core waking up, which
// varied by a third from one process to the next and sometimes picked the paired kernel where
// whole chains ran 1.3 to 1.9 times slower with it.
// Only the kernels run, from a fixed first digest: the chain's first step goes through the
// generic digest interface, which costs the same either way, and leaving it out lets the
// measurement run while the process's first use of that interface sets up the library.
ChainKernelChoice measureKernels() {
    ChainKernelChoice choice;
    choice.steps = kMeasuredSteps;
    if (!chainPairAvailable()) {
        return choice;
    }
    std::array<std::uint8_t, kDigestSize> firstA{}, firstB{}, key{}, outA{}, outB{};
    firstB.fill(0x5C);
    key.fill(0x36);
    double single = std::numeric_limits<double>::max();
    double paired = std::numeric_limits<double>::max();
    // The best of a few alternating rounds: a moment of load on the machine counts once at
    // most, and both kernels see the same clock speed.
    for (int round = 0; round < kMeasuredRounds; ++round) {
        single = std::min(single, microsecondsOf([&] {
                              fastChain(firstA.data(), key.data(), kMeasuredSteps, outA.data(),
                                        nullptr, 1);
                          }));
        paired = std::min(paired, microsecondsOf([&] {
                              detail::chainPairKernel(firstA.data(), firstB.data(), key.data(),
                                                      kMeasuredSteps, outA.data(), outB.data(),
                                                      nullptr, 1);
                          }));
    }
    const bool secondCore = std::thread::hardware_concurrency() != 1;
    choice.twoThreadsMicroseconds = secondCore ? single : 2 * single;
    choice.pairedMicroseconds = paired;
    // The paired kernel leaves the other core to the cipher pass, the check chain and the disk,
    // so a tie goes to it.
    choice.kernel = paired <= choice.twoThreadsMicroseconds * 1.03 ? ChainKernel::paired
                                                                   : ChainKernel::twoThreads;
    return choice;
}

// The measurement runs on a thread of its own. A thread that has run the vector kernel keeps
// running the scalar chain about a tenth slower afterwards (measured on an AMD EPYC: a process
// that measured on its main thread, then ran two bare chains, took 11% more processor time than
// one that measured on a helper thread), and the calling thread goes on to derive a chain.
const std::shared_future<ChainKernelChoice>& kernelMeasurement() {
    static const std::shared_future<ChainKernelChoice> measurement =
        std::async(std::launch::async, measureKernels).share();
    return measurement;
}

} // namespace

const ChainKernelChoice& measuredChainKernel() {
    return kernelMeasurement().get();
}

void startChainKernelMeasurement() {
    kernelMeasurement();
}

ChainKernel resolveChainKernel(ChainKernel wanted) {
    switch (wanted) {
    case ChainKernel::paired:
        return chainPairAvailable() ? ChainKernel::paired : ChainKernel::twoThreads;
    case ChainKernel::twoThreads:
        return ChainKernel::twoThreads;
    case ChainKernel::measured:
        break;
    }
    return measuredChainKernel().kernel;
}

void deriveTwoChains(const TwoChains& chains, ChainKernel kernel) {
    if (chains.hash.size() != kDigestSize) {
        // Only tests use other hash lengths; no kernel of ours speeds them up.
        const ChainProgress onB = [&chains](std::size_t done) {
            (*chains.progress)(chains.steps + done);
        };
        deriveReversedChain(chains.startA, chains.hash, chains.steps, chains.outA, chains.progress,
                            chains.kept);
        deriveReversedChain(chains.startB, chains.hash, chains.steps, chains.outB,
                            chains.progress ? &onB : nullptr, chains.kept);
        return;
    }
    if (resolveChainKernel(kernel) == ChainKernel::paired) {
        pairedOnThisThread(chains);
    } else {
        twoThreads(chains);
    }
}

void referenceChain(std::span<const std::uint8_t, 64> start, std::span<const std::uint8_t, 64> key,
                    std::size_t steps, std::uint8_t* last) {
    StepBlocks blocks(key.data());
    const WipeOnExit blocksWipe{blocks.bytes};
    std::memcpy(blocks.bytes.data(), start.data(), kDigestSize);
    SHA512_CTX ctx{};
    const WipeOnExit ctxWipe{&ctx, sizeof ctx};
    for (std::size_t i = 0; i < steps; ++i) {
        step(ctx, blocks);
        for (int w = 0; w < 8; ++w) {
            storeBigEndian(ctx.h[w], blocks.bytes.data() + 8 * w);
        }
    }
    std::memcpy(last, blocks.bytes.data(), kDigestSize);
}

} // namespace vextrel
