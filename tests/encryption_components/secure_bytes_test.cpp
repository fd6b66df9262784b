#include "vextrel/secure_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <span>
#include <stdexcept>
#include <string>

namespace vextrel {
namespace {

TEST(SecureBytes, GrowsKeepsContentsAndEmptiesWhenMovedFrom) {
    SecureBytes b;
    for (int i = 0; i < 1000; ++i) {
        b.push_back(static_cast<std::uint8_t>(i));
    }
    ASSERT_EQ(b.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(b[i], static_cast<std::uint8_t>(i));
    }
    SecureBytes copy = b;
    SecureBytes moved = std::move(b);
    EXPECT_TRUE(b.empty()); // NOLINT(bugprone-use-after-move): the state after a move matters
    EXPECT_EQ(moved.size(), 1000u);
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), moved.begin()));

    moved.resize(10);
    moved.resize(20);
    for (std::size_t i = 10; i < 20; ++i) {
        EXPECT_EQ(moved[i], 0) << "a shrunk tail must not come back";
    }
    moved.wipe();
    for (std::uint8_t v : moved) {
        EXPECT_EQ(v, 0);
    }
    moved.clear();
    EXPECT_TRUE(moved.empty());
}

bool allZero(std::span<const char> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

// The guard wipes what the container holds when the scope ends, not what it held when the guard
// was made: a seed or padding string that grew inside the scope is wiped whole.
TEST(WipeOnExit, WipesWhatTheContainerHoldsAtTheEndOnEveryWayOut) {
    std::string grown = "seed";
    std::array<char, 8> fixed{'k', 'e', 'y', 'b', 'y', 't', 'e', 's'};
    std::string raw = "raw bytes";
    {
        const WipeOnExit grownWipe{grown};
        const WipeOnExit fixedWipe{fixed};
        const WipeOnExit rawWipe{raw.data(), raw.size()};
        grown.append(1000, 'x');
    }
    EXPECT_EQ(grown.size(), 1004u);
    EXPECT_TRUE(allZero(grown));
    EXPECT_TRUE(allZero(fixed));
    EXPECT_TRUE(allZero(raw));

    std::string thrown = "plain text";
    EXPECT_THROW(
        {
            const WipeOnExit thrownWipe{thrown};
            throw std::runtime_error("fails half way");
        },
        std::runtime_error);
    EXPECT_TRUE(allZero(thrown));

    std::string handedOn = "the result";
    {
        WipeOnExit kept{handedOn};
        kept.release();
    }
    EXPECT_EQ(handedOn, "the result");
}

} // namespace
} // namespace vextrel
