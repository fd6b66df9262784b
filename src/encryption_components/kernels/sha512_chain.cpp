// The chain step is the floor of every run, so it avoids the generic digest interface: the
// 128-byte step input always pads to the same second block, and feeding both blocks to the
// low-level SHA-512 in one call, then reading the digest straight from the context's state,
// costs about 20% less per step than a reused EVP context. Those calls are deprecated in
// OpenSSL 3 (still present and fully supported there); they are used here (the chains, the
// password hash and the shuffle key) and for the check chain (check_chain.cpp), and nowhere else.
// The generic interface would also set up OpenSSL's providers on its first use: some 3 ms and 70
// page faults before a process's first digest.
#define OPENSSL_API_COMPAT 0x10101000L
#include "kernels/sha512_chain.h"
#include "support/tuning.h"

#include "support/fault_points.h"
#include "threads/partner_thread.h"
#include "threads/spin_wait.h"
#include "vextrel/messages.h"
#include "vextrel/secure_bytes.h"

#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <stdexcept>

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
        throw std::runtime_error(std::string(kReasonSha512Failed));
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
void storeReversed(const SHA_LONG64* h, std::uint8_t* out) {
    for (int w = 7; w >= 0; --w) {
        std::uint64_t v = h[w];
        for (int k = 0; k < 8; ++k) {
            *out++ = static_cast<std::uint8_t>(v);
            v >>= 8;
        }
    }
}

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

// Which steps of a chain a call derives: from..to of a chain `steps` long (2 <= from, and
// to <= steps; nothing when to < from).
struct StepRange {
    std::size_t from = 2;
    std::size_t to = 0;
    std::size_t steps = 0;
};

// Steps range.from..range.to of a chain with a 64-byte key: digest holds the digest of step
// range.from - 1 and is left holding that of step range.to.
void scalarSteps(std::uint8_t* digest, const std::uint8_t* key, const StepRange& range,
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

} // namespace

SecureBytes sha512Of(std::initializer_list<std::span<const std::uint8_t>> parts) {
    SecureBytes digest(64);
    SHA512_CTX ctx{};
    const WipeOnExit ctxWipe{&ctx, sizeof ctx};
    bool ok = faults::succeeded(faults::Point::digest, SHA512_Init(&ctx) == 1);
    for (const auto& part : parts) {
        ok = ok && faults::succeeded(faults::Point::digest,
                                     SHA512_Update(&ctx, part.data(), part.size()) == 1);
    }
    ok = ok && faults::succeeded(faults::Point::digest, SHA512_Final(digest.data(), &ctx) == 1);
    if (!ok) {
        throw std::runtime_error(std::string(kReasonSha512Failed));
    }
    return digest;
}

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

namespace {

// Steps a thread derives of one chain before it looks at the other thread again.
constexpr std::size_t kSegmentSteps = 256;
// The two threads trade chains when one chain has fallen this many steps behind the other and
// its thread has done clearly fewer steps than the other since the last trade (by the margin),
// over at least the settling steps each: then its core is the slower one for now.
constexpr std::size_t kTradeGap = 2048;
constexpr std::size_t kTradeMargin = 2 * kSegmentSteps;
constexpr std::size_t kTradeSettling = 4 * kSegmentSteps;
// Over the last steps a smaller gap is worth a trade: whatever gap is left when the chain ahead
// ends is time the other core waits. Each thread's recent speed is known by then.
constexpr std::size_t kTradeEndGame = 8192;
constexpr std::size_t kTradeGapNearEnd = 2 * kSegmentSteps;
constexpr std::size_t kTradeMarginNearEnd = kSegmentSteps / 2;
constexpr std::size_t kTradeSettlingNearEnd = 2 * kSegmentSteps;
// How long the calling thread waits for the partner to take a trade before it withdraws the
// request: a few segments. Where more threads than cores are busy (a long file enciphers while
// the next generation is derived), the partner may be off its core for milliseconds, and
// waiting for it would leave this core idle.
constexpr auto kTradeWait = std::chrono::microseconds(300);

// The second thread of two, started once both chains have their first step.
//
// Each thread derives one chain, a segment at a time, and the two trade chains whenever the
// chain behind is on the slower core. The cores of a virtual machine often run at different
// speeds, for stretches of seconds or of milliseconds (here one ran a chain in 70 ms, the other
// in 85 to 95 ms, and which was slower changed within a run): without trades the pair takes the
// slower core's time; with them both chains keep within a few thousand steps of each other and
// end together, at the mean of the two speeds. On equal cores no trade is asked for; a trade
// costs the calling thread a wait of at most one segment of the other (or kTradeWait, after
// which it is withdrawn).
class Partner {
public:
    // Chain B goes on from step 2 on the partner at once.
    Partner(const TwoChains& c, ChainPairDigests& d)
        : chains_(c), lanes_{Lane{d.a.data(), c.outA}, Lane{d.b.data(), c.outB}},
          thread_([this] { run(); }) {}
    Partner(const Partner&) = delete;
    Partner& operator=(const Partner&) = delete;
    // Stops the partner's chain if the calling thread failed before the end.
    ~Partner() {
        if (!finished_) {
            stop();
        }
    }

    // Steps 2..steps of both chains, chain A starting here and chain B on the partner;
    // returns when both are done. Reports the steps of both chains together every few
    // thousand; a report that throws leaves, and the destructor then stops the partner.
    void deriveBoth() {
        std::size_t reported = 2;
        int mine = 0;
        // Where each thread's chain stood at the last trade.
        std::size_t mineAtTrade = 1;
        std::size_t otherAtTrade = 1;
        while (!complete(mine)) {
            advance(mine);
            const std::size_t a = lanes_[mine].done.load(std::memory_order_relaxed);
            const std::size_t b = lanes_[1 - mine].done.load(std::memory_order_relaxed);
            if (chains_.progress != nullptr && a + b - reported >= 2 * kProgressEvery) {
                reported = a + b;
                (*chains_.progress)(a + b);
            }
            if (a < chains_.steps && b < chains_.steps &&
                behindOnSlowerCore(a, b, a - mineAtTrade, b - otherAtTrade,
                                   chains_.steps - std::max(a, b) < kTradeEndGame)) {
                const bool tradedNow = askForTrade();
                if (tradedNow) {
                    mine = 1 - mine;
                }
                // A withdrawn request waits for a fresh measure of both threads too.
                mineAtTrade = lanes_[mine].done.load(std::memory_order_relaxed);
                otherAtTrade = lanes_[1 - mine].done.load(std::memory_order_relaxed);
            }
        }
        sideWorkUntilDone(1 - mine);
        thread_.join();
        finished_ = true;
    }
    // Stops the partner, whatever it is doing, and waits for it.
    void stop() {
        abandon_.store(true, std::memory_order_relaxed);
        thread_.join();
        finished_ = true;
    }

private:
    enum Trade : int { open, asked, traded, closed };

    // One chain as the threads hand it on: its digest and the last step it has done.
    struct Lane {
        Lane(std::uint8_t* d, std::uint8_t* o) : digest(d), out(o) {}
        std::uint8_t* digest;
        std::uint8_t* out;
        // Step 1 is done before the threads start.
        std::atomic<std::size_t> done{1};
    };

    // Chains at steps a (this thread's) and b, each thread having done the given steps since
    // the last trade: is the chain behind on the thread that has been slower?
    static bool behindOnSlowerCore(std::size_t a, std::size_t b, std::size_t mineSince,
                                   std::size_t otherSince, bool nearEnd) {
        const std::size_t settling = nearEnd ? kTradeSettlingNearEnd : kTradeSettling;
        const std::size_t gap = nearEnd ? kTradeGapNearEnd : kTradeGap;
        const std::size_t margin = nearEnd ? kTradeMarginNearEnd : kTradeMargin;
        if (mineSince < settling || otherSince < settling) {
            return false;
        }
        if (a + gap <= b) {
            return mineSince + margin <= otherSince;
        }
        if (b + gap <= a) {
            return otherSince + margin <= mineSince;
        }
        return false;
    }
    // The side work, while the chain in the other lane is not done (or until it is all done).
    void sideWorkUntilDone(int otherLane) const {
        if (chains_.sideWork == nullptr) {
            return;
        }
        while (!complete(otherLane) && !abandon_.load(std::memory_order_relaxed) &&
               (*chains_.sideWork)()) {
        }
    }
    bool complete(int lane) const {
        return lanes_[lane].done.load(std::memory_order_relaxed) == chains_.steps;
    }
    void advance(int lane) {
        Lane& l = lanes_[lane];
        const std::size_t next = l.done.load(std::memory_order_relaxed) + 1;
        const std::size_t to = std::min(chains_.steps, next + kSegmentSteps - 1);
        scalarSteps(l.digest, chains_.hash.data(), {next, to, chains_.steps}, l.out, nullptr,
                    chains_.kept);
        l.done.store(to, std::memory_order_relaxed);
    }
    // The calling thread's side of a trade: asks, waits for the partner to reach the end of
    // its segment and take this thread's chain, and opens the way for the next trade. False
    // when the partner has already finished and left, or did not answer within kTradeWait
    // (the request is then withdrawn; the partner takes a request only by answering it).
    bool askForTrade() {
        if (!tuning().chainTrades) {
            return false;
        }
        int expected = open;
        if (!trade_.compare_exchange_strong(expected, asked, std::memory_order_acq_rel)) {
            return false;
        }
        const auto answered = [this] { return trade_.load(std::memory_order_acquire) != asked; };
        if (!spinThenSleep(answered, kTradeWait, [] { return false; })) {
            expected = asked;
            if (trade_.compare_exchange_strong(expected, open, std::memory_order_acq_rel)) {
                return false;
            }
            // Answered meanwhile.
        }
        trade_.store(open, std::memory_order_release);
        return true;
    }

    void run() {
        int mine = 1;
        while (!abandon_.load(std::memory_order_relaxed)) {
            int request = asked;
            if (trade_.load(std::memory_order_relaxed) == asked &&
                trade_.compare_exchange_strong(request, traded, std::memory_order_acq_rel)) {
                mine = 1 - mine;
            } else if (!complete(mine)) {
                advance(mine);
            } else {
                // Done, unless the calling thread asked for a trade meanwhile: then the
                // chain it hands over is taken on next time round. Right after a trade the
                // calling thread is about to open the way again; that is waited for.
                int expected = open;
                if (trade_.compare_exchange_strong(expected, closed, std::memory_order_acq_rel)) {
                    // No trade can come any more: the calling thread's chain stays there.
                    sideWorkUntilDone(1 - mine);
                    return;
                }
                if (expected == traded) {
                    spinPause();
                }
            }
        }
    }

    const TwoChains& chains_;
    std::array<Lane, 2> lanes_;
    std::atomic<int> trade_{open};
    std::atomic<bool> abandon_{false};
    bool finished_ = false;
    // Last, so that the thread starts once everything above is set.
    PartnerThread thread_;
};

} // namespace

void deriveTwoChains(const TwoChains& chains) {
    if (chains.hash.size() != kDigestSize) {
        // Only tests use other hash lengths; they need no second thread.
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
    ChainPairDigests d;
    firstSteps(chains, d);
    Partner partner(chains, d);
    partner.deriveBoth();
    if (chains.progress != nullptr) {
        (*chains.progress)(2 * chains.steps);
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
