// The fixed tables and header mask are part of every ciphertext ever written. These tests
// re-derive them from the published procedure (docs/FORMAT.md) with an independent
// implementation, and check the properties the cipher relies on.
#include "cipher/cipher_tables.h"
#include "format/header_mask.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <set>
#include <string_view>
#include <vector>

namespace vextrel {
namespace {

// An endless byte stream from a label: block n is the SHA-512 of the label followed by n as four
// bytes, highest first. The label is held as a view, so its text must outlive the source; the
// string literals used here do.
class CounterModeSource {
public:
    explicit CounterModeSource(std::string_view label) : label_(label) {}
    std::uint8_t next() {
        if (pos_ == block_.size()) {
            std::vector<std::uint8_t> input(label_.begin(), label_.end());
            for (int shift = 24; shift >= 0; shift -= 8) {
                input.push_back(static_cast<std::uint8_t>(counter_ >> shift));
            }
            SHA512(input.data(), input.size(), block_.data());
            ++counter_;
            pos_ = 0;
        }
        return block_[pos_++];
    }
    // A number below m without bias, for m from 1 to 256. For m = 100 the limit is 200: bytes 200
    // to 255 are drawn again, and the rest hit each result exactly twice. A plain remainder would
    // favour 0 to 55.
    unsigned below(unsigned m) {
        const unsigned limit = 256 - 256 % m;
        for (;;) {
            const unsigned b = next();
            if (b < limit) {
                return b % m;
            }
        }
    }

private:
    std::string_view label_;
    std::uint32_t counter_ = 0;
    std::array<std::uint8_t, 64> block_{};
    // Starts at the end of the block, so the first next() fills it.
    std::size_t pos_ = 64;
};

// True if the table undoes itself, so that applying it twice gives back each byte.
bool isInvolution(const SubstitutionTable& t) {
    for (unsigned v = 0; v < 256; ++v) {
        if (t[t[v]] != v) {
            return false;
        }
    }
    return true;
}

TEST(CipherTables, MatchTheDerivationProcedure) {
    CounterModeSource source("Vextrel substitution tables v1");
    std::vector<SubstitutionTable> derived;
    while (derived.size() < 64) {
        SubstitutionTable t;
        for (unsigned v = 0; v < 256; ++v) {
            t[v] = static_cast<std::uint8_t>(v);
        }
        // A shuffle from the top down: the first draw is below 256, the last below 2. The order of
        // the draws is part of the procedure, as another order gives other tables from the same
        // stream.
        for (unsigned i = 255; i >= 1; --i) {
            std::swap(t[i], t[source.below(i + 1)]);
        }
        bool fixedPoint = false;
        for (unsigned v = 0; v < 256; ++v) {
            fixedPoint = fixedPoint || t[v] == v;
        }
        // A rejected table has used up its bytes: the next try goes on in the stream and does not
        // start over. Rejection is common, as about 63% of random permutations have a fixed point.
        if (fixedPoint || isInvolution(t) ||
            std::find(derived.begin(), derived.end(), t) != derived.end()) {
            continue;
        }
        derived.push_back(t);
    }
    for (std::size_t i = 0; i < 64; ++i) {
        EXPECT_EQ(kTableSet[i], derived[i]) << "table " << i;
    }

    // The mask has its own label and a counter from zero, and takes the stream's bytes as they
    // come.
    CounterModeSource mask("Vextrel header mask v1");
    for (std::size_t i = 0; i < kHeaderMask.size(); ++i) {
        ASSERT_EQ(kHeaderMask[i], mask.next()) << "mask byte " << i;
    }
}

TEST(CipherTables, HaveThePropertiesTheCipherNeeds) {
    std::set<SubstitutionTable> distinct;
    for (std::size_t i = 0; i < 64; ++i) {
        SCOPED_TRACE(i);
        const SubstitutionTable& t = kTableSet[i];
        const SubstitutionTable& inv = kInverseTableSet[i];
        // 256 different values from 256 entries mean that no value is missing or repeated, without
        // which no inverse could exist.
        std::set<std::uint8_t> values(t.begin(), t.end());
        EXPECT_EQ(values.size(), 256u) << "not a permutation";
        for (unsigned v = 0; v < 256; ++v) {
            ASSERT_NE(t[v], v) << "maps a byte to itself";
            ASSERT_EQ(inv[t[v]], v) << "inverse set does not undo the table";
        }
        EXPECT_FALSE(isInvolution(t));
        distinct.insert(t);
    }
    EXPECT_EQ(distinct.size(), 64u);
}

} // namespace
} // namespace vextrel
