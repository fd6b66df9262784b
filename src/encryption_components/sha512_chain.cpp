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
#include <barrier>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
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

// Steps range.from..range.to of a chain with a 64-byte key: digest holds the digest of step
// range.from - 1 and is left holding that of step range.to.
void scalarSteps(std::uint8_t* digest, const std::uint8_t* key, const detail::StepRange& range,
                 std::uint8_t* out, const ChainProgress* progress, std::size_t kept) {
    StepBlocks blocks(key);
    const WipeOnExit blocksWipe{blocks.bytes};
    std::memcpy(blocks.bytes.data(), digest, kDigestSize);
    SHA512_CTX ctx{};
    const WipeOnExit ctxWipe{&ctx, sizeof ctx};
    for (std::size_t i = range.from; i <= range.to; ++i) {
        step(ctx, blocks);
        if (range.steps - i < kept) {
            storeReversed(ctx.h, out + kDigestSize * (range.steps - i));
        }
        for (int w = 0; w < 8; ++w) {
            storeBigEndian(ctx.h[w], blocks.bytes.data() + 8 * w);
        }
        if (progress != nullptr && i % kProgressEvery == 0) {
            (*progress)(i);
        }
    }
    finishStores();
    std::memcpy(digest, blocks.bytes.data(), kDigestSize);
}

void fastChain(const std::uint8_t* first, const std::uint8_t* key, std::size_t steps,
               std::uint8_t* out, const ChainProgress* progress, std::size_t kept) {
    std::array<std::uint8_t, kDigestSize> digest{};
    const WipeOnExit digestWipe{digest.data(), digest.size()};
    std::memcpy(digest.data(), first, kDigestSize);
    scalarSteps(digest.data(), key, {2, steps, steps}, out, progress, kept);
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
    detail::chainPairKernel(firstA.data(), firstB.data(), hash.data(), {2, steps, steps}, outA,
                            outB, progress, kept);
    if (progress != nullptr) {
        (*progress)(steps);
    }
    return true;
}

namespace {

// Thrown inside the second thread's chain when the calling thread's chain has stopped.
struct PartnerStopped {};

// The digests two chains have reached.
struct ChainPairDigests {
    std::array<std::uint8_t, kDigestSize> a{};
    std::array<std::uint8_t, kDigestSize> b{};
    ChainPairDigests() = default;
    ChainPairDigests(const ChainPairDigests&) = delete;
    ChainPairDigests& operator=(const ChainPairDigests&) = delete;
    ~ChainPairDigests() {
        secureWipe(a.data(), a.size());
        secureWipe(b.data(), b.size());
    }
};

// Step 1 of both chains, written out when it is kept.
void firstSteps(const TwoChains& c, ChainPairDigests& d) {
    digestOnce(c.startA, c.hash, d.a.data());
    digestOnce(c.startB, c.hash, d.b.data());
    if (c.steps - 1 < c.kept) {
        storeReversedBytes(d.a.data(), c.outA + kDigestSize * (c.steps - 1));
        storeReversedBytes(d.b.data(), c.outB + kDigestSize * (c.steps - 1));
    }
}

// Steps from..steps: chain A on the calling thread, chain B on a second thread.
void twoThreadsFrom(const TwoChains& c, ChainPairDigests& d, std::size_t from) {
    std::atomic<std::size_t> stepsB{from - 1};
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
    const detail::StepRange range{from, c.steps, c.steps};
    auto b = std::async(std::launch::async, [&] {
        scalarSteps(d.b.data(), c.hash.data(), range, c.outB, &onB, c.kept);
        stepsB.store(c.steps, std::memory_order_relaxed);
    });
    try {
        scalarSteps(d.a.data(), c.hash.data(), range, c.outA, c.progress ? &onA : nullptr, c.kept);
        if (c.progress != nullptr) {
            onA(c.steps);
        }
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

// Steps from..steps of both chains with the paired kernel, on the calling thread.
void pairedFrom(const TwoChains& c, ChainPairDigests& d, std::size_t from) {
    if (!chainPairAvailable()) {
        throw std::logic_error("paired chains are not available");
    }
    const ChainProgress onBoth = [&c](std::size_t done) { (*c.progress)(2 * done); };
    detail::chainPairKernel(d.a.data(), d.b.data(), c.hash.data(), {from, c.steps, c.steps}, c.outA,
                            c.outB, c.progress ? &onBoth : nullptr, c.kept);
    if (c.progress != nullptr) {
        (*c.progress)(2 * c.steps);
    }
}

// Long enough to be measured to a few per cent, short enough that the rounds of both kernels
// cost next to nothing.
constexpr std::size_t kMeasuredSteps = 512;
constexpr int kMeasuredRounds = 3;
// A derivation measures on its own first steps only when they leave most of the chain over.
constexpr std::size_t kShortestMeasuringChain = 16 * kMeasuredSteps * kMeasuredRounds;

template <typename Run>
double microsecondsOf(Run&& run) {
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    run();
    return std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
}

bool secondCore() {
    return std::thread::hardware_concurrency() != 1;
}

// Both candidates' best round, in microseconds for kMeasuredSteps steps of both chains. One
// scalar chain stands for two threads: on two free cores they take as long as one chain takes
// on one of them (timing both threads over so short a chain mostly times the second core
// waking up). The paired kernel leaves the other core to the cipher pass, the check chain and
// the disk, so a tie goes to it.
ChainKernelChoice choiceOf(double single, double paired) {
    ChainKernelChoice choice;
    choice.steps = kMeasuredSteps;
    choice.twoThreadsMicroseconds = secondCore() ? single : 2 * single;
    choice.pairedMicroseconds = paired;
    choice.kernel = paired <= choice.twoThreadsMicroseconds * 1.03 ? ChainKernel::paired
                                                                   : ChainKernel::twoThreads;
    return choice;
}

// Both kernels timed on this one thread from a fixed first digest, in alternating rounds: a
// moment of load on the machine counts once at most, and both see the same clock speed.
ChainKernelChoice measureKernels() {
    if (!chainPairAvailable()) {
        ChainKernelChoice choice;
        choice.steps = kMeasuredSteps;
        return choice;
    }
    ChainPairDigests d;
    std::array<std::uint8_t, kDigestSize> key{}, outA{}, outB{};
    d.b.fill(0x5C);
    key.fill(0x36);
    const detail::StepRange range{2, kMeasuredSteps, kMeasuredSteps};
    double single = std::numeric_limits<double>::max();
    double paired = std::numeric_limits<double>::max();
    for (int round = 0; round < kMeasuredRounds; ++round) {
        single = std::min(single, microsecondsOf([&] {
                              scalarSteps(d.a.data(), key.data(), range, outA.data(), nullptr, 1);
                          }));
        paired = std::min(paired, microsecondsOf([&] {
                              detail::chainPairKernel(d.a.data(), d.b.data(), key.data(), range,
                                                      outA.data(), outB.data(), nullptr, 1);
                          }));
    }
    return choiceOf(single, paired);
}

// The process's one measurement: made by the first derivation long enough to carry it, on its
// own first steps, or by measuredChainKernel, whichever comes first. Whoever claims it
// publishes the choice, or gives the claim up if it cannot finish.
class KernelMeasurement {
public:
    const ChainKernelChoice* published() {
        const std::lock_guard lock(mutex_);
        return choice_ ? &*choice_ : nullptr;
    }
    bool claim() {
        const std::lock_guard lock(mutex_);
        if (claimed_ || choice_) {
            return false;
        }
        claimed_ = true;
        return true;
    }
    void publish(const ChainKernelChoice& choice) {
        {
            const std::lock_guard lock(mutex_);
            choice_ = choice;
        }
        done_.notify_all();
    }
    void giveUp() {
        {
            const std::lock_guard lock(mutex_);
            claimed_ = false;
        }
        done_.notify_all();
    }
    // Waits while a claimed measurement runs: its choice, or nullptr when it was given up or
    // none was claimed.
    const ChainKernelChoice* awaitClaimed() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return choice_ || !claimed_; });
        return choice_ ? &*choice_ : nullptr;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool claimed_ = false;
    std::optional<ChainKernelChoice> choice_;
};

KernelMeasurement& kernelMeasurement() {
    static KernelMeasurement measurement;
    return measurement;
}

// Derives both chains and measures the kernels on their first steps, so that the measurement
// costs a process next to nothing: in alternating rounds, the paired kernel takes both chains
// on this thread, then the two threads take one each (this thread's time counts); the rest of
// the chains goes to the faster. Nothing in the rounds can throw, so both threads always meet
// at each barrier.
void deriveWhileMeasuring(const TwoChains& c) {
    ChainPairDigests d;
    firstSteps(c, d);
    const std::uint8_t* key = c.hash.data();
    std::barrier meet(2);
    auto partner = std::async(std::launch::async, [&] {
        std::size_t from = 2 + kMeasuredSteps;
        for (int round = 0; round < kMeasuredRounds; ++round) {
            meet.arrive_and_wait(); // the paired round is done
            scalarSteps(d.b.data(), key, {from, from + kMeasuredSteps - 1, c.steps}, c.outB,
                        nullptr, c.kept);
            from += 2 * kMeasuredSteps;
            meet.arrive_and_wait();
        }
    });
    double single = std::numeric_limits<double>::max();
    double paired = std::numeric_limits<double>::max();
    std::size_t from = 2;
    for (int round = 0; round < kMeasuredRounds; ++round) {
        const detail::StepRange pairedRound{from, from + kMeasuredSteps - 1, c.steps};
        paired = std::min(paired, microsecondsOf([&] {
                              detail::chainPairKernel(d.a.data(), d.b.data(), key, pairedRound,
                                                      c.outA, c.outB, nullptr, c.kept);
                          }));
        from += kMeasuredSteps;
        meet.arrive_and_wait();
        const detail::StepRange singleRound{from, from + kMeasuredSteps - 1, c.steps};
        single = std::min(single, microsecondsOf([&] {
                              scalarSteps(d.a.data(), key, singleRound, c.outA, nullptr, c.kept);
                          }));
        from += kMeasuredSteps;
        meet.arrive_and_wait();
    }
    partner.get();
    const ChainKernelChoice choice = choiceOf(single, paired);
    kernelMeasurement().publish(choice);
    if (c.progress != nullptr) {
        (*c.progress)(2 * (from - 1));
    }
    if (choice.kernel == ChainKernel::paired) {
        pairedFrom(c, d, from);
    } else {
        twoThreadsFrom(c, d, from);
    }
}

} // namespace

const ChainKernelChoice& measuredChainKernel() {
    KernelMeasurement& measurement = kernelMeasurement();
    for (;;) {
        if (measurement.claim()) {
            measurement.publish(measureKernels());
        }
        if (const ChainKernelChoice* choice = measurement.awaitClaimed()) {
            return *choice;
        }
    }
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
    if (chains.steps == 0) {
        return;
    }
    if (kernel == ChainKernel::measured && chains.steps >= kShortestMeasuringChain &&
        chainPairAvailable() && secondCore() && kernelMeasurement().claim()) {
        try {
            deriveWhileMeasuring(chains);
        } catch (...) {
            // Only a failed first digest or the last part of the chains can throw, and a
            // published choice stays; a claim still open is handed on.
            if (kernelMeasurement().published() == nullptr) {
                kernelMeasurement().giveUp();
            }
            throw;
        }
        return;
    }
    ChainPairDigests d;
    firstSteps(chains, d);
    if (resolveChainKernel(kernel) == ChainKernel::paired) {
        pairedFrom(chains, d, 2);
    } else {
        twoThreadsFrom(chains, d, 2);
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
