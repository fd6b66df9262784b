/*
 * Checks CheckChain against two fixed values, against its definition rebuilt from one-shot SHA-256
 * calls, and for a changed result when its input changes. A chain starts as the hash of its seed.
 * absorb adds bytes to the open block, closeBlock replaces the chain value with the hash of the
 * old value followed by that block, and finish hashes the last value with whatever is still open.
 * Where a block is closed is thus part of the result, not just the bytes absorbed.
 */
#include "cipher/check_chain.h"
#include "hex.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <vector>

namespace vextrel {
namespace {

using test::toHex;

// The bytes 0 to 15. Both known answers depend on them.
std::vector<std::uint8_t> chainSeed() {
    std::vector<std::uint8_t> seed(16);
    for (std::size_t i = 0; i < seed.size(); ++i) {
        seed[i] = static_cast<std::uint8_t>(i);
    }
    return seed;
}

// Joins the parts in order and hashes them in one call, so expected values owe nothing to the
// streaming code under test.
CheckValue sha256Of(std::initializer_list<std::span<const std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (auto p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    CheckValue out;
    SHA256(all.data(), all.size(), out.data());
    return out;
}

TEST(CheckChain, KnownAnswerForATextMessage) {
    const auto seed = chainSeed();
    // The lead-in is a 3, three letters and the 16 seed bytes, 20 bytes in all, closed as a block
    // of its own.
    std::vector<std::uint8_t> leadIn = {3, 'a', 'b', 'c'};
    leadIn.insert(leadIn.end(), seed.begin(), seed.end());
    const std::vector<std::uint8_t> plain(2500, 'x');

    CheckChain chain(seed);
    chain.absorb(leadIn);
    chain.closeBlock();
    chain.absorb(plain);
    // Closing the lead-in must have reset the count: 2500, not 2520.
    ASSERT_EQ(chain.openBlockSize(), 2500u);
    chain.closeBlock();
    EXPECT_EQ(toHex(chain.finish()),
              "30e535bcefe17d392255bee1cffba06764f102abdd5bcfc62c0c88e6f158c188");
}

TEST(CheckChain, KnownAnswerForAFileBody) {
    const auto seed = chainSeed();
    constexpr std::uint64_t plainLength = 5'000'101;
    std::vector<std::uint8_t> leadIn = {0};
    leadIn.insert(leadIn.end(), seed.begin(), seed.end());
    // The length goes in as eight bytes, highest first: 5,000,101 is 0x4C4BA5, so five zero bytes
    // are followed by 4C 4B A5.
    for (int shift = 56; shift >= 0; shift -= 8) {
        leadIn.push_back(static_cast<std::uint8_t>(plainLength >> shift));
    }
    std::vector<std::uint8_t> body(plainLength);
    for (std::size_t i = 0; i < body.size(); ++i) {
        body[i] = static_cast<std::uint8_t>(7 * i);
    }

    CheckChain chain(seed);
    chain.absorb(leadIn);
    chain.closeBlock();
    chain.absorb(body.data(), 5'000'000);
    chain.closeBlock();
    // These 101 bytes are left in the open block, so finish has to take them in itself.
    chain.absorb(body.data() + 5'000'000, 101);
    EXPECT_EQ(toHex(chain.finish()),
              "530c3be1ab2a318be72d619ac73aae05d19a797dbf2eeb8f7a437e216d84f7e2");
}

TEST(CheckChain, StreamingEqualsTheDefinition) {
    const auto seed = chainSeed();
    const std::vector<std::uint8_t> block = {1, 2, 3, 4, 5, 6, 7};
    const CheckValue start = sha256Of({seed});
    const CheckValue one = sha256Of({start, block});
    // With nothing open, finish still hashes once more, so the result is the hash of the last
    // chain value and not that value itself.
    const CheckValue expected = sha256Of({one}); // an empty open block at the end

    CheckChain chain(seed);
    for (std::uint8_t b : block) {
        chain.absorb(&b, 1);
    }
    chain.closeBlock();
    EXPECT_EQ(chain.finish(), expected);
}

TEST(CheckChain, EveryChangeShowsInTheValue) {
    const auto seed = chainSeed();
    const std::vector<std::uint8_t> a(300, 'a');
    const std::vector<std::uint8_t> b(300, 'b');
    const auto run = [](std::span<const std::uint8_t> s,
                        std::initializer_list<std::span<const std::uint8_t>> blocks) {
        CheckChain chain(s);
        for (auto blk : blocks) {
            chain.absorb(blk);
            chain.closeBlock();
        }
        return chain.finish();
    };
    const CheckValue base = run(seed, {a, b});
    EXPECT_NE(base, run(seed, {b, a})) << "exchanged blocks";
    std::vector<std::uint8_t> changed = a;
    changed[150] ^= 1;
    EXPECT_NE(base, run(seed, {changed, b})) << "changed byte";
    auto otherSeed = seed;
    otherSeed[0] ^= 0x80;
    EXPECT_NE(base, run(otherSeed, {a, b})) << "changed chain seed";
    // The same input gives the same value again, so the differences above come from the changes
    // made.
    EXPECT_EQ(base, run(seed, {a, b}));
}

} // namespace
} // namespace vextrel
