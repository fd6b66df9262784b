// The two chains of a message, derived on two threads that trade chains when one falls behind,
// against the same chains derived one step at a time with OpenSSL's one-call SHA-512, against
// deriveReversedChain on one thread and, for the last digest, against referenceChain. The
// calling thread can stall in a progress report, long enough for the partner to run ahead
// (then the chain behind is on the slower thread and the two trade), a report can throw, the
// trades can be off, and side work can fill the wait at the end. Whatever happens, every kept
// digest is the chain's, progress comes on the calling thread only, never goes back and ends at
// the steps of both chains, and side work runs on one thread at a time and only within the call.
//
//   byte 0   bits 0-1: a 64-byte hash (0-2) or one of byte 7 % 128 bytes (3); bit 2: progress
//            reports; bit 3: trades off; bit 4: side work; bits 5-6: the digests kept: all,
//            none, one, or 2 + byte 6 % 32; bit 7: a progress report throws
//   bytes 1-2 the steps, little-endian, % 24577 (% 301 with another hash length)
//   byte 3   the report in which the calling thread stalls (0: none), for 1 + byte 4 % 8 ms;
//            with byte 4 bit 3, in every report from that one on
//   byte 5   the report that throws, 1 + byte 5 % 16
//   byte 8   how many calls of the side work say there is more to do
//   rest     the bytes the starts and the hash are drawn from
#include "fuzz_support.h"
#include "kernels/sha512_chain.h"
#include "support/tuning.h"

#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <thread>
#include <vector>

namespace {

using namespace vextrel;

constexpr std::size_t kMaxSteps = 3 * 8192;
constexpr std::size_t kMaxOtherHashSteps = 300;
constexpr std::size_t kDigest = 64;

struct Scenario {
    std::vector<std::uint8_t> startA;
    std::vector<std::uint8_t> startB;
    std::vector<std::uint8_t> hash;
    std::size_t steps = 0;
    std::size_t kept = kAllDigests;
    bool progress = false;
    bool tradesOff = false;
    bool sideWork = false;
    std::size_t stallAt = 0; // report number, 0 for none
    bool stallAfter = false; // and in every report after it
    std::chrono::milliseconds stall{0};
    std::size_t throwAt = 0; // report number, 0 for none
    std::size_t sideWorkCalls = 0;
};

std::vector<std::uint8_t> drawn(std::size_t count, std::span<const std::uint8_t> source,
                                std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(count);
    std::uint32_t x = 2463534242u ^ seed;
    for (std::size_t i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = static_cast<std::uint8_t>(x ^ (source.empty() ? 0u : source[i % source.size()]));
    }
    return bytes;
}

Scenario readScenario(const std::uint8_t* data, std::size_t size) {
    std::array<std::uint8_t, 9> head{};
    std::copy_n(data, std::min(size, head.size()), head.begin());
    const std::span<const std::uint8_t> rest(data + std::min(size, head.size()),
                                             size - std::min(size, head.size()));
    Scenario s;
    const bool otherHash = (head[0] & 3) == 3;
    s.hash = drawn(otherHash ? head[7] % 128 : kDigest, rest, 3);
    s.startA = drawn(kDigest, rest, 1);
    s.startB = drawn(48, rest, 2);
    s.steps = (head[1] | std::size_t{head[2]} << 8) %
              ((s.hash.size() == kDigest ? kMaxSteps : kMaxOtherHashSteps) + 1);
    s.progress = (head[0] & 4) != 0;
    s.tradesOff = (head[0] & 8) != 0;
    s.sideWork = (head[0] & 16) != 0;
    static constexpr std::size_t kKept[] = {kAllDigests, 0, 1, 2};
    s.kept = kKept[(head[0] >> 5) & 3];
    if (s.kept == 2) {
        s.kept = 2 + head[6] % 32;
    }
    s.stallAt = head[3];
    s.stall = std::chrono::milliseconds(1 + head[4] % 8);
    s.stallAfter = (head[4] & 8) != 0;
    s.throwAt = (head[0] & 128) != 0 ? 1 + head[5] % 16 : 0;
    s.sideWorkCalls = head[8];
    return s;
}

// The kept digests of a chain, each reversed, the last first, one SHA-512 call per step; first
// and last take digests 1 and `steps` as SHA-512 gives them.
std::vector<std::uint8_t> referenceDigests(const std::vector<std::uint8_t>& start,
                                           const std::vector<std::uint8_t>& hash, std::size_t steps,
                                           std::size_t kept, std::uint8_t* first,
                                           std::uint8_t* last) {
    std::vector<std::uint8_t> out(kDigest * std::min(kept, steps));
    std::vector<std::uint8_t> input(start);
    input.insert(input.end(), hash.begin(), hash.end());
    std::array<std::uint8_t, kDigest> digest{};
    for (std::size_t i = 1; i <= steps; ++i) {
        SHA512(input.data(), input.size(), digest.data());
        if (steps - i < kept) {
            std::reverse_copy(digest.begin(), digest.end(), out.begin() + kDigest * (steps - i));
        }
        if (i == 1) {
            std::copy(digest.begin(), digest.end(), first);
        }
        input.assign(digest.begin(), digest.end());
        input.insert(input.end(), hash.begin(), hash.end());
    }
    std::copy(digest.begin(), digest.end(), last);
    return out;
}

struct Stop {};

// What the calls below saw of the progress reports and the side work.
struct Observed {
    std::thread::id caller = std::this_thread::get_id();
    std::size_t reports = 0;
    std::size_t lastReport = 0;
    std::atomic<int> sideWorkers{0};
    std::atomic<std::size_t> sideWorkCalls{0};
    std::atomic<bool> returned{false};
};

void twoChains(const Scenario& s, std::vector<std::uint8_t>& outA, std::vector<std::uint8_t>& outB,
               Observed& seen) {
    const ChainProgress progress = [&](std::size_t done) {
        FUZZ_CHECK(std::this_thread::get_id() == seen.caller);
        FUZZ_CHECK(done >= seen.lastReport && done <= 2 * s.steps);
        seen.lastReport = done;
        ++seen.reports;
        if (seen.reports == s.stallAt ||
            (s.stallAfter && s.stallAt != 0 && seen.reports > s.stallAt)) {
            std::this_thread::sleep_for(s.stall);
        }
        if (seen.reports == s.throwAt) {
            throw Stop{};
        }
    };
    const ChainSideWork sideWork = [&] {
        FUZZ_CHECK(!seen.returned.load());
        FUZZ_CHECK(seen.sideWorkers.fetch_add(1) == 0);
        const bool more = seen.sideWorkCalls.fetch_add(1) < s.sideWorkCalls;
        seen.sideWorkers.fetch_sub(1);
        return more;
    };
    TwoChains chains;
    chains.startA = s.startA;
    chains.startB = s.startB;
    chains.hash = s.hash;
    chains.steps = s.steps;
    chains.outA = outA.data();
    chains.outB = outB.data();
    chains.kept = s.kept;
    chains.progress = s.progress ? &progress : nullptr;
    chains.sideWork = s.sideWork ? &sideWork : nullptr;
    bool stopped = false;
    try {
        deriveTwoChains(chains);
    } catch (const Stop&) {
        stopped = true;
    }
    seen.returned = true;
    FUZZ_CHECK(stopped == (s.progress && s.throwAt != 0 && seen.reports >= s.throwAt));
    if (!stopped) {
        // Reports come only for steps done, and the last is all of them.
        FUZZ_CHECK(s.progress || seen.reports == 0);
        FUZZ_CHECK(s.steps != 0 || seen.reports == 0);
        FUZZ_CHECK(seen.reports == 0 || seen.lastReport == 2 * s.steps);
        FUZZ_CHECK(!s.progress || s.steps == 0 || seen.reports != 0);
    }
}

// One chain on the calling thread, with its reports: never back, and the last is `steps`.
std::vector<std::uint8_t> oneChain(const Scenario& s) {
    std::vector<std::uint8_t> out(kDigest * std::min(s.kept, s.steps));
    std::size_t last = 0;
    std::size_t reports = 0;
    const ChainProgress progress = [&](std::size_t done) {
        FUZZ_CHECK(done >= last && done <= s.steps);
        last = done;
        ++reports;
    };
    deriveReversedChain(s.startA, s.hash, s.steps, out.data(), s.progress ? &progress : nullptr,
                        s.kept);
    FUZZ_CHECK(reports == 0 || last == s.steps);
    FUZZ_CHECK((reports != 0) == (s.progress && s.steps != 0));
    return out;
}

// The trades off for the scope, as the benchmarks turn them off; back on after.
class TradesOff {
public:
    explicit TradesOff(bool off) : off_(off) {
        if (off_) {
            Tuning t;
            t.chainTrades = false;
            setTuning(t);
        }
    }
    TradesOff(const TradesOff&) = delete;
    TradesOff& operator=(const TradesOff&) = delete;
    ~TradesOff() {
        if (off_) {
            setTuning(Tuning{});
        }
    }

private:
    bool off_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Scenario s = readScenario(data, size);
    const TradesOff trades(s.tradesOff);

    std::array<std::uint8_t, kDigest> firstA{}, lastA{}, firstB{}, lastB{};
    const std::vector<std::uint8_t> expectA =
        referenceDigests(s.startA, s.hash, s.steps, s.kept, firstA.data(), lastA.data());
    const std::vector<std::uint8_t> expectB =
        referenceDigests(s.startB, s.hash, s.steps, s.kept, firstB.data(), lastB.data());

    std::vector<std::uint8_t> outA(expectA.size()), outB(expectB.size());
    Observed seen;
    twoChains(s, outA, outB, seen);
    if (!(s.progress && s.throwAt != 0 && seen.reports >= s.throwAt)) {
        FUZZ_CHECK(outA == expectA && outB == expectB);
    }
    FUZZ_CHECK(oneChain(s) == expectA);

    // From digest 1 on, the reference chain of the benchmarks reaches the last digest.
    if (s.hash.size() == kDigest && s.steps != 0) {
        for (const auto& [first, last] : {std::pair{&firstA, &lastA}, std::pair{&firstB, &lastB}}) {
            std::array<std::uint8_t, kDigest> reached{};
            referenceChain(std::span<const std::uint8_t, kDigest>(*first),
                           std::span<const std::uint8_t, kDigest>(s.hash.data(), kDigest),
                           s.steps - 1, reached.data());
            FUZZ_CHECK(reached == *last);
        }
    }
    return 0;
}
