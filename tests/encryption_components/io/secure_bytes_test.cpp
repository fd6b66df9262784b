#include "vextrel/secure_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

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

// Large buffers live in mappings of their own: growing from a small buffer into one, from one
// to a larger one and across the sizes where whole huge pages end, keeps every byte, and each
// buffer is given back whole (a wrong length would take a neighbour's memory with it).
TEST(SecureBytes, LargeBuffersGrowKeepTheirBytesAndAreGivenBackWhole) {
    const std::size_t sizes[] = {
        100 << 10, (256 << 10) - 1, 256 << 10, (2 << 20) - 1, 2 << 20, (2 << 20) + 1, 5 << 20,
    };
    const auto byteAt = [](std::size_t i) { return static_cast<std::uint8_t>(i * 131 + i / 4096); };
    SecureBytes grown;
    std::vector<SecureBytes> kept;
    for (const std::size_t size : sizes) {
        const std::size_t old = grown.size();
        grown.resize(size);
        for (std::size_t i = 0; i < old; ++i) {
            ASSERT_EQ(grown[i], byteAt(i)) << "byte " << i << " after growing to " << size;
        }
        for (std::size_t i = old; i < size; ++i) {
            ASSERT_EQ(grown[i], 0) << "byte " << i << " after growing to " << size;
            grown[i] = byteAt(i);
        }
        SecureBytes fresh = SecureBytes::uninitialized(size);
        std::fill(fresh.begin(), fresh.end(), std::uint8_t{0x5a});
        kept.push_back(std::move(fresh));
    }
    const SecureBytes copy = grown;
    for (const SecureBytes& k : kept) {
        EXPECT_TRUE(std::all_of(k.begin(), k.end(), [](std::uint8_t v) { return v == 0x5a; }));
    }
    kept.clear();
    ASSERT_EQ(copy.size(), grown.size());
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), grown.begin()));
    grown.resize(1000);
    grown.clear();
    EXPECT_TRUE(grown.empty());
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
