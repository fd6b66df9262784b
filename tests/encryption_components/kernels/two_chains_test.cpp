// A message keeps only the start of its streams (the chain's last digests), and derives its two
// chains on two threads that trade chains. Neither may change a single byte: every kept length,
// whichever thread derived which steps, must give exactly the start of the whole streams.
#include "cipher/message_keys.h"
#include "hex.h"
#include "kernels/sha512_chain.h"
#include "pipeline/stream_generations.h"
#include "vextrel/gearbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vextrel {
namespace {

using test::toHex;

std::vector<std::uint8_t> keyBytes() {
    std::vector<std::uint8_t> key(64);
    std::iota(key.begin(), key.end(), std::uint8_t{0x21});
    return key;
}

std::vector<std::uint8_t> wholeChain(const std::vector<std::uint8_t>& start, std::size_t steps) {
    std::vector<std::uint8_t> out(64 * steps);
    deriveReversedChain(start, keyBytes(), steps, out.data());
    return out;
}

// Two chains over the test key into outA and outB, every digest kept unless kept says less.
TwoChains twoChains(const std::vector<std::uint8_t>& key, const std::vector<std::uint8_t>& startA,
                    const std::vector<std::uint8_t>& startB, std::size_t steps,
                    std::vector<std::uint8_t>& outA, std::vector<std::uint8_t>& outB,
                    std::size_t kept = kAllDigests) {
    TwoChains chains;
    chains.startA = startA;
    chains.startB = startB;
    chains.hash = key;
    chains.steps = steps;
    chains.outA = outA.data();
    chains.outB = outB.data();
    chains.kept = kept;
    return chains;
}

struct KeptCase {
    const char* name;
    std::size_t steps;
    std::size_t kept;
};

class KeptDigests : public ::testing::TestWithParam<KeptCase> {};

// Around both ends: one digest, all but the first, all, and more than there are.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeptDigests,
    ::testing::Values(KeptCase{"OneOfMany", 4200, 1}, KeptCase{"ThreeOfMany", 4200, 3},
                      KeptCase{"AllButTheFirst", 9, 8}, KeptCase{"All", 9, 9},
                      KeptCase{"MoreThanThereAre", 9, 10}, KeptCase{"OneOfOne", 1, 1}),
    [](const ::testing::TestParamInfo<KeptCase>& p) { return std::string(p.param.name); });

TEST_P(KeptDigests, AreTheStartOfTheWholeStream) {
    const KeptCase& c = GetParam();
    const std::vector<std::uint8_t> startA(32, 0x00), startB(48, 0x01);
    const std::size_t length = 64 * std::min(c.kept, c.steps);
    const auto expectA = toHex({wholeChain(startA, c.steps).data(), length});
    const auto expectB = toHex({wholeChain(startB, c.steps).data(), length});

    std::vector<std::uint8_t> single(length);
    deriveReversedChain(startA, keyBytes(), c.steps, single.data(), nullptr, c.kept);
    EXPECT_EQ(toHex(single), expectA);

    // One byte more on each side, to see that nothing is written past the kept bytes.
    std::vector<std::uint8_t> outA(length + 1, 0xEE), outB(length + 1, 0xEE);
    const std::vector<std::uint8_t> key = keyBytes();
    deriveTwoChains(twoChains(key, startA, startB, c.steps, outA, outB, c.kept));
    EXPECT_EQ(toHex({outA.data(), length}), expectA);
    EXPECT_EQ(toHex({outB.data(), length}), expectB);
    EXPECT_EQ(outA.back(), 0xEE);
    EXPECT_EQ(outB.back(), 0xEE);
}

TEST(TwoChainDerivation, ProgressCountsBothChainsAndAStopEndsBoth) {
    const std::vector<std::uint8_t> key = keyBytes();
    const std::vector<std::uint8_t> startA(32, 0x02), startB(32, 0x03);
    constexpr std::size_t steps = 10'000;
    std::vector<std::uint8_t> outA(64 * steps), outB(64 * steps);
    TwoChains chains = twoChains(key, startA, startB, steps, outA, outB);
    std::size_t last = 0;
    const ChainProgress counting = [&last](std::size_t done) { last = done; };
    chains.progress = &counting;
    deriveTwoChains(chains);
    EXPECT_EQ(last, 2 * steps);

    struct Stop {};
    const ChainProgress stop = [](std::size_t) { throw Stop{}; };
    chains.progress = &stop;
    EXPECT_THROW(deriveTwoChains(chains), Stop);
}

// On two threads the chains change threads whenever the one behind is on the slower core. A
// report that holds the calling thread makes its core the slow one: short holds make the
// threads trade chains again and again, a long one lets the partner finish its chain before
// any trade is asked for. Every digest is still that of the whole chains, and the reports
// never go back. The side work is taken by the thread whose chain is done while the other's is
// not, one call at a time and never after the derivation has returned: with the long hold, by
// the partner while the calling thread is held.
TEST(TwoChainDerivation, ChainsChangeThreadsWhenOneThreadIsHeldBack) {
    const std::vector<std::uint8_t> key = keyBytes();
    const std::vector<std::uint8_t> startA(32, 0x04), startB(40, 0x05);
    constexpr std::size_t steps = 30'000;
    const auto expectA = toHex(wholeChain(startA, steps));
    const auto expectB = toHex(wholeChain(startB, steps));
    struct Hold {
        const char* name;
        std::chrono::milliseconds perReport;
    };
    for (const Hold hold : {Hold{"no hold", std::chrono::milliseconds(0)},
                            Hold{"a short hold", std::chrono::milliseconds(1)},
                            Hold{"a long hold", std::chrono::milliseconds(100)}}) {
        SCOPED_TRACE(hold.name);
        std::vector<std::uint8_t> outA(64 * steps), outB(64 * steps);
        TwoChains chains = twoChains(key, startA, startB, steps, outA, outB);
        std::vector<std::size_t> reports;
        const ChainProgress holding = [&](std::size_t done) {
            reports.push_back(done);
            std::this_thread::sleep_for(hold.perReport);
        };
        chains.progress = &holding;
        std::atomic<bool> inSideWork{false};
        std::atomic<bool> returned{false};
        std::atomic<int> sideCalls{0};
        std::atomic<int> overlapping{0};
        std::atomic<int> late{0};
        const ChainSideWork sideWork = [&] {
            if (inSideWork.exchange(true)) {
                overlapping.fetch_add(1);
            }
            late.fetch_add(returned.load() ? 1 : 0);
            sideCalls.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            inSideWork.store(false);
            return true;
        };
        chains.sideWork = &sideWork;
        deriveTwoChains(chains);
        returned.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(overlapping.load(), 0);
        EXPECT_EQ(late.load(), 0);
        if (hold.perReport.count() == 100) {
            EXPECT_GT(sideCalls.load(), 0);
        }
        EXPECT_EQ(toHex(outA), expectA);
        EXPECT_EQ(toHex(outB), expectB);
        ASSERT_FALSE(reports.empty());
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        EXPECT_EQ(reports.back(), 2 * steps);
    }
}

// A message that reads n bytes of its streams holds only the digests they come from, and they
// and its working tables are those of the whole streams.
TEST(MessageKeys, AShortMessageKeepsOnlyTheStreamBytesItReads) {
    const Gearbox g;
    const SecureBytes hash = g.basicPasswordHash(std::string_view("kept streams"));
    const std::string seed(64, 'q');
    constexpr std::size_t steps = 300;
    const SubTableData whole = g.makeInitialCipherSubTableData(hash.span(), seed, "enc", steps);
    const SecureBytes wholeXor = g.makeInitialCipherXorData(hash.span(), seed, steps);

    struct Case {
        std::size_t streamBytes;
        std::size_t keptBytes;
    };
    for (const Case c : {Case{0, 64}, Case{1, 64}, Case{64, 64}, Case{65, 128}, Case{1000, 1024},
                         Case{64 * steps - 1, 64 * steps}, Case{kWholeStreams, 64 * steps}}) {
        SCOPED_TRACE(c.streamBytes);
        KeyDerivation how;
        how.steps = steps;
        how.streamBytes = c.streamBytes;
        const MessageKeys keys = deriveMessageKeys(hash.span(), seed, Direction::encrypt, how);
        ASSERT_EQ(keys.xorStream.size(), c.keptBytes);
        ASSERT_EQ(keys.selectorStream.size(), c.keptBytes);
        EXPECT_EQ(toHex(keys.xorStream.span()), toHex(wholeXor.span().first(c.keptBytes)));
        EXPECT_EQ(toHex(keys.selectorStream.span()),
                  toHex(whole.selectorStream.span().first(c.keptBytes)));
        EXPECT_EQ(toHex({keys.tables.data(), 16 * 256}), toHex({whole.tables.data(), 16 * 256}));
    }
}

// A file that ends inside its first generation keeps only the stream bytes its positions read;
// they are the bytes the whole generation has there.
TEST(StreamGenerationsKept, AShortFileKeepsOnlyWhatItsPositionsRead) {
    const Gearbox g;
    const SecureBytes hash = g.basicPasswordHash(std::string_view("short file"));
    const std::string seed(64, 'f');
    constexpr std::size_t steps = 300;
    StreamGenerations whole(hash.span(), seed, Direction::encrypt, steps);
    for (const std::uint64_t bound : {std::uint64_t{1}, std::uint64_t{32}, std::uint64_t{1000}}) {
        SCOPED_TRACE(bound);
        StreamGenerations kept(hash.span(), seed, Direction::encrypt, steps, bound);
        const auto a = kept.at(0);
        const auto b = whole.at(0);
        // Whole digests: the 32-byte renewal seed and the positions, rounded up to 64 bytes.
        const std::size_t keptBytes = 64 * ((32 + bound + 63) / 64);
        ASSERT_EQ(a.count, keptBytes - 32);
        EXPECT_EQ(toHex({a.selector, a.count}), toHex({b.selector, a.count}));
        EXPECT_EQ(toHex({a.xorBytes, a.count}), toHex({b.xorBytes, a.count}));
        EXPECT_THROW(kept.at(a.count), std::logic_error);
    }
}

} // namespace
} // namespace vextrel
