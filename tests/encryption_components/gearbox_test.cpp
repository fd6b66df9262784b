/*
 * Pins down the path from a password to enciphered bytes: the password is hashed, hash and seed
 * start SHA-512 chains whose reversed digests form an XOR stream and a selector stream, and the
 * selector stream also settles which sixteen substitution tables are used. One group of tests
 * compares full-length streams with fixed answers and shares them through a fixture that builds
 * them once. The others rebuild short chains by hand, run the byte transform both ways, and check
 * random strings, padding lengths and byte comparison. Most pass a small step count, because a
 * stream is 64 bytes per step and the default length is 16,000,000 bytes.
 */
#include "cipher/cipher_tables.h"
#include "cipher/streams.h"
#include "hex.h"
#include "vextrel/gearbox.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <set>

namespace vextrel {
namespace {

using test::bytesOf;
using test::fromHex;
using test::toHex;

// 26 + 26 + 10 + 2 = 64 characters, the same seed length the other tests use. The known answers
// below hold for exactly this text, so changing one character invalidates the stream, key and
// table values.
constexpr std::string_view kSeed =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789AB";

// Both from and count are in bytes, so 16 bytes give 32 hex digits. The range must lie inside the
// stream, since subspan does not check it.
std::string hexRange(const SecureBytes& stream, std::size_t from, std::size_t count) {
    return toHex(stream.span().subspan(from, count));
}

// Known answers computed independently of this code base, for the password
// "correct horse battery" and the fixed message seed above.
class GearboxKnownAnswers : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite, so the two 16,000,000-byte
    // streams are derived once instead of per test. The order matters: both streams are derived
    // from hash_.
    static void SetUpTestSuite() {
        Gearbox g;
        hash_ = new SecureBytes(g.basicPasswordHash(std::string_view("correct horse battery")));
        xorStream_ = new SecureBytes(g.makeInitialCipherXorData(hash_->span(), kSeed));
        enc_ = new SubTableData(g.makeInitialCipherSubTableData(hash_->span(), kSeed, "enc"));
    }
    // Runs after the suite's last test. If the suite is repeated in one process, SetUpTestSuite
    // assigns new objects before a test reads these pointers again.
    static void TearDownTestSuite() {
        delete hash_;
        delete xorStream_;
        delete enc_;
    }
    // Shared by all tests of the fixture, which must only read them: a change made in one test
    // would reach the next. As pointers they stay null until the suite starts, so no derivation
    // runs during static initialization.
    static inline SecureBytes* hash_ = nullptr;
    static inline SecureBytes* xorStream_ = nullptr;
    static inline SubTableData* enc_ = nullptr;
};

TEST_F(GearboxKnownAnswers, PasswordHash) {
    EXPECT_EQ(toHex(hash_->span()),
              "421b6201d48bda8e84e85181246211cba512c60f798eb2e86c8bd45e193e9d12"
              "6a2535f779e72387b1fa02057f9e23bffa13deb3879eb18a116eaee60078f9e7");
    // The hash function accepts an empty password and gives it a fixed hash; refusing short
    // passwords is the job of a separate rule.
    Gearbox g;
    EXPECT_EQ(toHex(g.basicPasswordHash(std::string_view()).span()),
              "c4323121b58a43b76ff6541e6e1d7ad9882f559b8d811fed026c95a689bc9e61"
              "7a65b71d2a760a006ecbe94285438de5347f370ff5038d0d19bd04babc8f26fe");
}

TEST_F(GearboxKnownAnswers, XorStream) {
    // 250,000 digests of 64 bytes each. The stream is the chain reversed, so offset 0 comes from
    // the last digest and depends on all the steps before it.
    ASSERT_EQ(xorStream_->size(), 16'000'000u);
    EXPECT_EQ(hexRange(*xorStream_, 0, 16), "406e07aef5f7173a9e57ab29b5e7950c");
    EXPECT_EQ(hexRange(*xorStream_, 32, 16), "b41271fdfaad91822c96ae4c18284c1b");
    // 15,999,984 + 16 = 16,000,000, so this is the very end of the stream: the first 16 bytes of
    // the first digest, in reverse order.
    EXPECT_EQ(hexRange(*xorStream_, 15'999'984, 16), "eff17a7c866043a26cf6786ffe83367f");
}

TEST_F(GearboxKnownAnswers, SelectorStream) {
    const SecureBytes& s = enc_->selectorStream;
    ASSERT_EQ(s.size(), 16'000'000u);
    EXPECT_EQ(hexRange(s, 0, 16), "cb8bbb257dea755c3142b73ec433834d");
    EXPECT_EQ(hexRange(s, 32, 16), "435f41018c7fec6dacf05ecea9cfc6ac");
    EXPECT_EQ(hexRange(s, 15'999'984, 16), "33f4f79a7c38bf6830b425549b8f341b");
}

TEST_F(GearboxKnownAnswers, ShuffleKeyAndWorkingTables) {
    // The key depends on the seed and on the selector stream, so an error in either shows up here
    // before it reaches the table choice.
    const SecureBytes key = makeShuffleKey(kSeed, enc_->selectorStream.span());
    EXPECT_EQ(toHex(key.span()),
              "eca0de96ef4b3a0ebde14ff3d2702a469c51975d12d02c68792eacae1fff5050"
              "7278d32fb2edfaa581eb33769f424aa1554394f6ac9cc3beac3f4c955bb818da");

    // The order counts as much as the values: working table 0 is fixed table 30, working table 1
    // is fixed table 6, and so on to working table 15, which is fixed table 40.
    const std::array<std::uint8_t, 16> expected = {30, 6,  37, 63, 60, 32, 57, 11,
                                                   29, 24, 17, 4,  33, 53, 49, 40};
    EXPECT_EQ(chooseTableIndices(key.span()), expected);

    Gearbox g;
    // Both modes must arrive at the same selector stream and the same indices. Only the set the
    // tables are taken from differs, which is what lets one side undo the other.
    const SubTableData dec = g.makeInitialCipherSubTableData(hash_->span(), kSeed, "dec");
    ASSERT_EQ(enc_->tables.size(), 16u);
    ASSERT_EQ(dec.tables.size(), 16u);
    EXPECT_TRUE(std::equal(dec.selectorStream.begin(), dec.selectorStream.end(),
                           enc_->selectorStream.begin()));
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_TRUE(std::equal(kTableSet[expected[i]].begin(), kTableSet[expected[i]].end(),
                               enc_->tables.table(i)))
            << "encryption table " << i;
        EXPECT_TRUE(std::equal(kInverseTableSet[expected[i]].begin(),
                               kInverseTableSet[expected[i]].end(), dec.tables.table(i)))
            << "decryption table " << i;
    }
}

TEST_F(GearboxKnownAnswers, SubsequentStreamFromEmptyStart) {
    Gearbox g;
    // With an empty start the first digest is taken over the password hash alone.
    const SecureBytes s = g.makeSubsequentCipherData(hash_->span(), {});
    ASSERT_EQ(s.size(), 16'000'000u);
    EXPECT_EQ(hexRange(s, 0, 16), "5707d3d0b192af0d253ca421e2e85595");
}

TEST_F(GearboxKnownAnswers, ShortStreamIsTheTailOfTheFullOne) {
    // Fewer steps give the first digests of the same chain, which end the reversed stream.
    Gearbox g;
    // Three steps give 3 * 64 = 192 bytes, compared with the full stream from offset 15,999,808 to
    // its end. A prefix comparison would fail, because the full stream begins with its last
    // digest.
    const SecureBytes shortStream = g.makeInitialCipherXorData(hash_->span(), kSeed, 3);
    ASSERT_EQ(shortStream.size(), 192u);
    EXPECT_TRUE(std::equal(shortStream.begin(), shortStream.end(),
                           xorStream_->end() - static_cast<std::ptrdiff_t>(shortStream.size())));
}

TEST(GearboxStreams, LayoutFollowsTheChainDefinition) {
    // d1 = SHA-512(S || H), di = SHA-512(d(i-1) || H); stream = reverse(d1 || d2 || d3).
    const std::vector<std::uint8_t> h(64, 0x5a);
    const std::string seed(64, 'q');
    // The XOR stream's start S is seed, hash, seed: 192 bytes. The loop appends the hash once
    // more, so the first digest covers 256 bytes and the later ones 64 + 64 = 128.
    std::vector<std::uint8_t> start;
    start.insert(start.end(), seed.begin(), seed.end());
    start.insert(start.end(), h.begin(), h.end());
    start.insert(start.end(), seed.begin(), seed.end());

    std::vector<std::uint8_t> concat;
    std::vector<std::uint8_t> input = start;
    for (int i = 0; i < 3; ++i) {
        input.insert(input.end(), h.begin(), h.end());
        std::uint8_t d[64];
        SHA512(input.data(), input.size(), d);
        concat.insert(concat.end(), d, d + 64);
        // Replaces the whole input, so the next round hashes only the previous digest followed by
        // H, without the start.
        input.assign(d, d + 64);
    }
    // Reverses the bytes inside the digests as well as their order: stream byte 0 is the last byte
    // of d3, and byte 191 is the first byte of d1.
    std::reverse(concat.begin(), concat.end());

    const SecureBytes stream = Gearbox().makeInitialCipherXorData(h, seed, 3);
    EXPECT_EQ(toHex(stream.span()), toHex(concat));
}

TEST(GearboxStreams, HashOfAnotherLengthIsUsedUnchanged) {
    // The engines refuse such hashes; the core itself derives from whatever it is given.
    const std::vector<std::uint8_t> h(10, 7);
    // The start is empty, so the first input is just the 10 hash bytes; the second is 64 + 10 = 74
    // bytes. A hash padded or cut to 64 bytes would give other digests.
    std::vector<std::uint8_t> input(h);
    std::uint8_t d1[64];
    SHA512(input.data(), input.size(), d1);
    input.assign(d1, d1 + 64);
    input.insert(input.end(), h.begin(), h.end());
    std::uint8_t d2[64];
    SHA512(input.data(), input.size(), d2);

    const SecureBytes s = Gearbox().makeSubsequentCipherData(h, {}, 2);
    std::vector<std::uint8_t> expected(d2, d2 + 64);
    std::reverse(expected.begin(), expected.end());
    // Two steps make 128 bytes, and the later digest comes first, so the leading 64 bytes are d2
    // reversed.
    EXPECT_EQ(toHex(s.span().first(64)), toHex(expected));
}

TEST(GearboxStreams, InputsChangeTheStreams) {
    Gearbox g;
    const SecureBytes h1 = g.basicPasswordHash(std::string_view("password one"));
    const SecureBytes h2 = g.basicPasswordHash(std::string_view("password onf"));
    const std::string seedA(64, 'A');
    std::string seedB = seedA;
    // Only the last of the 64 characters differs, as only the last letter differs between the two
    // passwords, so an input cut short by one byte would be noticed.
    seedB[63] = 'B';
    constexpr std::size_t steps = 64;

    const auto x = [&](const SecureBytes& h, const std::string& s) {
        return toHex(g.makeInitialCipherXorData(h.span(), s, steps).span());
    };
    const auto sel = [&](const SecureBytes& h, const std::string& s) {
        return toHex(
            g.makeInitialCipherSubTableData(h.span(), s, "enc", steps).selectorStream.span());
    };
    EXPECT_EQ(x(h1, seedA), x(h1, seedA));
    EXPECT_EQ(sel(h1, seedA), sel(h1, seedA));
    EXPECT_NE(x(h1, seedA), x(h1, seedB));
    EXPECT_NE(x(h1, seedA), x(h2, seedA));
    EXPECT_NE(sel(h1, seedA), sel(h1, seedB));
    // Hash, seed and step count are equal here, so the two streams can differ only through the way
    // their chains are set up.
    EXPECT_NE(x(h1, seedA), sel(h1, seedA));
    EXPECT_EQ(g.makeSubsequentCipherData(h1.span(), {}, steps).size(), 64 * steps);
}

TEST(GearboxTables, OnlyTheExactModeEncGivesForwardTables) {
    Gearbox g;
    const SecureBytes h = g.basicPasswordHash(std::string_view("table mode password"));
    const std::string seed(64, 'z');
    const SubTableData enc = g.makeInitialCipherSubTableData(h.span(), seed, "enc", 8);
    for (std::string_view mode : {"dec", "Enc", "encrypt", "", "enc "}) {
        SCOPED_TRACE(std::string(mode));
        const SubTableData other = g.makeInitialCipherSubTableData(h.span(), seed, mode, 8);
        for (std::size_t i = 0; i < 16; ++i) {
            for (unsigned v = 0; v < 256; ++v) {
                // Checking all 256 values proves a full inverse: if the forward table sends 5 to
                // 200, the other must send 200 back to 5. It also needs the same seed, hash and
                // step count on both sides, as these decide which tables are chosen.
                ASSERT_EQ(other.tables.table(i)[enc.tables.table(i)[v]], v) << "table " << i;
            }
        }
    }
    // The fixed sets are copied, never changed by a shuffle.
    const SubTableData again = g.makeInitialCipherSubTableData(h.span(), seed, "enc", 8);
    // 4096 is 16 tables of 256 bytes.
    EXPECT_TRUE(std::equal(again.tables.data(), again.tables.data() + 4096, enc.tables.data()));
}

// One password's working tables both ways, from short streams.
struct TablesBothWays {
    explicit TablesBothWays(std::string_view password)
        : hash(Gearbox().basicPasswordHash(password)), seed(Gearbox().generateRandomString(64)),
          enc(Gearbox().makeInitialCipherSubTableData(hash.span(), seed, "enc", 64)),
          dec(Gearbox().makeInitialCipherSubTableData(hash.span(), seed, "dec", 64)) {}
    // Members are initialised in the order declared here, not in the order of the constructor's
    // list. hash and seed must stay ahead of enc and dec, which are built from them. The seed is
    // random, so tests using this type must hold for whatever seed is drawn.
    SecureBytes hash;
    std::string seed;
    SubTableData enc;
    SubTableData dec;
};

TEST(GearboxTransform, RoundTripAndPositionDependence) {
    const TablesBothWays t("transform password");
    const SubTableData& enc = t.enc;
    const SubTableData& dec = t.dec;
    // 64 steps give 4096 stream bytes, enough for the 4000 plain bytes below. A longer plain text
    // needs more steps, because the run functions take bare pointers and one length.
    const SecureBytes x = Gearbox().makeInitialCipherXorData(t.hash.span(), t.seed, 64);
    const std::uint8_t* s = enc.selectorStream.data();

    std::vector<std::uint8_t> plain(4000);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        plain[i] = static_cast<std::uint8_t>(i % 256);
    }
    std::vector<std::uint8_t> cipher(plain.size()), back(plain.size()), shifted(plain.size());
    Gearbox::encipherRun(plain.data(), cipher.data(), plain.size(), s, x.data(), enc.tables);
    Gearbox::decipherRun(cipher.data(), back.data(), plain.size(), s, x.data(), dec.tables);
    EXPECT_EQ(back, plain);

    // Deciphered one position off, or under another seed's tables, the bytes come out wrong.
    Gearbox::decipherRun(cipher.data(), shifted.data(), plain.size() - 1, s + 1, x.data() + 1,
                         dec.tables);
    std::size_t same = 0;
    // The shifted run deciphered one byte fewer, so the last element was never written and is left
    // out.
    for (std::size_t i = 0; i + 1 < plain.size(); ++i) {
        same += shifted[i] == plain[i];
    }
    // Wrong bytes still match by chance about once in 256, near 16 of 3999; the limit of 80 leaves
    // ample room for an unlucky seed.
    EXPECT_LT(same, plain.size() / 50);

    // Equal plain bytes at different positions encipher differently, in general.
    const std::vector<std::uint8_t> zeros(256, 0);
    std::vector<std::uint8_t> z(256);
    Gearbox::encipherRun(zeros.data(), z.data(), z.size(), s, x.data(), enc.tables);
    // 256 random bytes hold about 162 distinct values on average, so 100 is a loose lower bound
    // that still fails if position has little effect.
    EXPECT_GT(std::set<std::uint8_t>(z.begin(), z.end()).size(), 100u);

    // In place works too.
    std::vector<std::uint8_t> inPlace = plain;
    // Source and destination are the same buffer, which works only if a byte is read before its
    // own position is written and not needed afterwards.
    Gearbox::encipherRun(inPlace.data(), inPlace.data(), inPlace.size(), s, x.data(), enc.tables);
    EXPECT_EQ(inPlace, cipher);
}

TEST(GearboxTransform, SelectorHalvesPickTheTables) {
    // Working tables 0..15 are the fixed tables 0..15 here, so each result can be spelled out.
    SecureBytes bytes(16 * 256);
    for (std::size_t i = 0; i < 16; ++i) {
        std::copy(kTableSet[i].begin(), kTableSet[i].end(), bytes.data() + 256 * i);
    }
    const WorkingTables w(std::move(bytes));
    struct Case {
        std::uint8_t selector, first, second;
    };
    // The high half of the selector picks the first table and the low half the second: 0x3c gives
    // 3 and 12. Selectors 0 and 255 have equal halves and cannot reveal a swap; 16 and 0x3c can.
    for (const Case c : {Case{0, 0, 0}, Case{255, 15, 15}, Case{16, 1, 0}, Case{0x3c, 3, 12}}) {
        const std::uint8_t p = 0x41, x = 0x96;
        std::uint8_t out = 0;
        Gearbox::encipherRun(&p, &out, 1, &c.selector, &x, w);
        // The order of steps is first table, XOR with the stream byte, second table. Deciphering
        // has to undo them from the outside in, with the inverse tables.
        EXPECT_EQ(out, kTableSet[c.second][kTableSet[c.first][p] ^ x]) << int(c.selector);
    }
}

TEST(GearboxRandom, StringsUseTheAlphabet) {
    Gearbox g;
    EXPECT_EQ(g.generateRandomString(0), "");
    std::set<char> seen;
    for (int round = 0; round < 200; ++round) {
        const std::string s = g.generateRandomString(64);
        ASSERT_EQ(s.size(), 64u);
        for (char c : s) {
            ASSERT_NE(kRandomAlphabet.find(c), std::string_view::npos) << c;
            seen.insert(c);
        }
    }
    // 200 * 64 = 12,800 draws, about 206 per character, so a character missing from the set points
    // to one that cannot be drawn rather than to bad luck.
    EXPECT_EQ(seen.size(), 62u);
    EXPECT_NE(g.generateRandomString(64), g.generateRandomString(64));
    EXPECT_EQ(g.generateRandomBytes().size(), 16u);
    EXPECT_NE(toHex(g.generateRandomBytes().span()), toHex(g.generateRandomBytes().span()));
}

TEST(GearboxRandom, PaddingLengths) {
    Gearbox g;
    struct Case {
        std::int64_t plainLength;
        // Padding fills the text up to 100 bytes and then adds 0 to 49 more. Length 1 gives 99 to
        // 148, length 99 gives 1 to 50, and from 100 on only the random part is left.
        std::size_t min, max;
    };
    // 2,000 draws below 50 hit both ends of the range with near certainty.
    for (const Case c : {Case{1, 99, 148}, Case{99, 1, 50}, Case{100, 0, 49}, Case{101, 0, 49},
                         Case{10'000'000, 0, 49}}) {
        // Starting at the opposite extremes lets the first draw set both bounds.
        std::size_t lo = SIZE_MAX, hi = 0;
        for (int i = 0; i < 2000; ++i) {
            const std::string p = g.makePadding(c.plainLength);
            for (char ch : p) {
                ASSERT_NE(kRandomAlphabet.find(ch), std::string_view::npos);
            }
            lo = std::min(lo, p.size());
            hi = std::max(hi, p.size());
        }
        EXPECT_EQ(lo, c.min) << c.plainLength;
        EXPECT_EQ(hi, c.max) << c.plainLength;
    }
}

TEST(GearboxCompare, BytesEqual) {
    const auto eq = [](std::string_view a, std::string_view b) {
        return Gearbox::bytesEqual(bytesOf(a), bytesOf(b));
    };
    EXPECT_TRUE(eq("", ""));
    // One side is a prefix of the other, tried both ways round, so comparing only the shared
    // length would wrongly report equality.
    EXPECT_FALSE(eq("abc", "abcd"));
    EXPECT_FALSE(eq("abcd", "abc"));
    EXPECT_FALSE(eq("", "a"));
    EXPECT_TRUE(eq("same bytes", "same bytes"));
    const std::string a(32, '\x11');
    std::string b = a;
    // The difference sits in the last byte alone, then below in the first alone, so a loop that
    // misses either end is caught.
    b.back() = '\x12';
    EXPECT_FALSE(eq(a, b));
    b = a;
    b.front() = '\x10';
    EXPECT_FALSE(eq(a, b));
}

TEST(GearboxHash, OneChangedByteChangesTheHash) {
    Gearbox g;
    const std::string a = "abcdefgh";
    const std::string b = "abcdefgi";
    EXPECT_EQ(toHex(g.basicPasswordHash(std::string_view(a)).span()),
              toHex(g.basicPasswordHash(std::string_view(a)).span()));
    EXPECT_NE(toHex(g.basicPasswordHash(std::string_view(a)).span()),
              toHex(g.basicPasswordHash(std::string_view(b)).span()));
    std::vector<std::uint8_t> joined;
    // The hash is a single SHA-512 over a fixed prefix, the password and a fixed suffix: 10 + 8 +
    // 8 = 26 bytes here. Changing either fixed part changes the password hashes and with them the
    // streams and tables derived from them.
    for (std::string_view part : {"qolvend_ui", "abcdefgh", " +~+~+~+"}) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    std::uint8_t d[64];
    SHA512(joined.data(), joined.size(), d);
    EXPECT_EQ(toHex(g.basicPasswordHash(std::string_view(a)).span()),
              toHex(std::span<const std::uint8_t>(d, 64)));
}

} // namespace
} // namespace vextrel
