// Two chains derived together on one thread must give exactly the bytes of two separate
// derivations, wherever the buffers sit and however many steps they take.
#include "hex.h"
#include "vextrel/sha512_chain.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace vextrel {
namespace {

using test::toHex;

// One run of ChainPair. The name becomes the test's suffix, so it must be unique and made of
// letters, digits or underscores.
struct PairCase {
    const char* name;
    std::size_t steps;
    std::size_t startSize; // renewal seeds are 32 bytes, first generations start longer
    std::size_t outOffset; // 0: the aligned buffers streams use; otherwise misaligned
};

class ChainPair : public ::testing::TestWithParam<PairCase> {
protected:
    // Without the paired kernel the ASSERT_TRUE on deriveReversedChainPair would fail, so the
    // cases are skipped there.
    void SetUp() override {
        if (!chainPairAvailable()) {
            GTEST_SKIP() << "this processor derives the two chains separately";
        }
    }
};

TEST_P(ChainPair, SameBytesAsTwoSeparateChains) {
    const PairCase& c = GetParam();
    std::vector<std::uint8_t> key(64);
    std::iota(key.begin(), key.end(), std::uint8_t{0x21});
    std::vector<std::uint8_t> startA(c.startSize, 0x00);
    std::vector<std::uint8_t> startB(c.startSize, 0x00);
    // back() on an empty vector is undefined. EmptyStarts therefore leaves both starts empty, and
    // its two chains give equal bytes.
    if (!startB.empty()) {
        startB.back() = 0x01; // the two chains differ from the first digest on
    }

    const std::size_t length = 64 * c.steps;
    std::vector<std::uint8_t> expectA(length), expectB(length);
    deriveReversedChain(startA, key, c.steps, expectA.data());
    deriveReversedChain(startB, key, c.steps, expectB.data());

    // Room for 4200 steps, above the largest case of 4100, and 64 spare bytes for the offset. The
    // rows start on a 64-byte boundary, so an offset of 8 is misaligned. Static, as half a
    // megabyte is a lot for a stack.
    alignas(64) static std::uint8_t storage[2][64 * 4200 + 64];
    std::uint8_t* outA = storage[0] + c.outOffset;
    std::uint8_t* outB = storage[1] + c.outOffset;
    std::size_t lastReport = 0;
    // A report overwrites the one before, so the comparison with c.steps below shows that the last
    // one names the full count.
    const ChainProgress progress = [&](std::size_t done) { lastReport = done; };
    ASSERT_TRUE(deriveReversedChainPair(startA, startB, key, c.steps, outA, outB, &progress));

    EXPECT_EQ(toHex({outA, length}), toHex(expectA));
    EXPECT_EQ(toHex({outB, length}), toHex(expectB));
    EXPECT_EQ(lastReport, c.steps);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChainPair,
    ::testing::Values(PairCase{"OneStep", 1, 32, 0}, PairCase{"TwoSteps", 2, 32, 0},
                      PairCase{"EmptyStarts", 3, 0, 0}, PairCase{"LongStarts", 5, 192, 0},
                      PairCase{"MisalignedOutput", 7, 32, 8},
                      PairCase{"PastAProgressReport", 4100, 32, 0}),
    [](const ::testing::TestParamInfo<PairCase>& p) { return std::string(p.param.name); });

TEST(ChainPairRefusals, AnotherKeyLengthOrNoKernelLeavesTheWorkToTheCaller) {
    std::vector<std::uint8_t> out(64, 0xEE);
    const std::vector<std::uint8_t> shortKey(10, 7);
    // Both outputs can share one buffer because a refusal must write nothing: the 0xEE bytes have
    // to survive.
    EXPECT_FALSE(deriveReversedChainPair({}, {}, shortKey, 1, out.data(), out.data()));
    EXPECT_EQ(out, std::vector<std::uint8_t>(64, 0xEE));
}

TEST(ChainPairRefusals, AProgressObserverCanStopTheDerivation) {
    if (!chainPairAvailable()) {
        GTEST_SKIP() << "this processor derives the two chains separately";
    }
    struct Stop {};
    const std::vector<std::uint8_t> key(64, 1);
    std::vector<std::uint8_t> a(64 * 10'000), b(64 * 10'000);
    const ChainProgress stop = [](std::size_t) { throw Stop{}; };
    // Passes only if the observer is called at least once within 10,000 steps and its exception
    // reaches the caller unchanged.
    EXPECT_THROW(deriveReversedChainPair({}, {}, key, 10'000, a.data(), b.data(), &stop), Stop);
}

} // namespace
} // namespace vextrel
