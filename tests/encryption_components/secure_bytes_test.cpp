#include "vextrel/secure_bytes.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace vextrel
