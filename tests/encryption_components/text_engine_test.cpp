/*
 * Drives the text encryptor and decryptor end to end, mostly with short streams to keep the runs
 * quick, and compares the returned lists: a verdict with a text, or a lone message. A ciphertext
 * is three base64 pieces laid end to end (header, body, check value); tests take it apart with
 * split to damage one piece, or build one from a chosen seed and lead-in with forge. Most calls go
 * through run, which also checks that the password hash was wiped. The last tests cover progress
 * reports, the reading of result lists and the largest permitted text.
 */
#include "format/base64.h"
#include "format/header_mask.h"
#include "hex.h"
#include "text_ciphertext_reference.h"
#include "vextrel/gearbox.h"
#include "vextrel/messages.h"
#include "vextrel/text_engine.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vextrel {
namespace {

using test::bytesOf;

// Streams of 96 steps (6,144 bytes) hold every text these tests need below the largest.
constexpr std::size_t kShortSteps = 96;

// Computed once and shared by the tests. The engine wipes the hash it is handed, so callers pass
// it a copy in TextArguments and this one stays whole.
const SecureBytes& testHash() {
    static const SecureBytes hash =
        Gearbox().basicPasswordHash(std::string_view("correct horse battery"));
    return hash;
}

// True for an empty container as well, which the row with an empty hash needs.
bool allZero(const SecureBytes& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// Runs one entry and checks the rule every way out shares: the hash comes back all zeros,
// with its length kept.
TextResult run(TextResult (TextEngine::*entry)(TextArguments&) const noexcept,
               const TextEngine& engine, std::string text, const SecureBytes& hash = testHash()) {
    TextArguments arguments{hash, std::move(text)};
    TextResult result = (engine.*entry)(arguments);
    // Checked apart from the zeros, because a hash that had been emptied would pass allZero too.
    EXPECT_EQ(arguments.passwordHash.size(), hash.size());
    EXPECT_TRUE(allZero(arguments.passwordHash)) << "password hash not wiped";
    return result;
}

TextResult encrypt(const TextEngine& engine, std::string text,
                   const SecureBytes& hash = testHash()) {
    return run(&TextEngine::textEncryptor, engine, std::move(text), hash);
}

TextResult decrypt(const TextEngine& engine, std::string text,
                   const SecureBytes& hash = testHash()) {
    return run(&TextEngine::textDecryptor, engine, std::move(text), hash);
}

std::string encryptOk(const TextEngine& engine, const std::string& text) {
    const TextResult r = encrypt(engine, text);
    EXPECT_EQ(r.size(), 2u);
    EXPECT_EQ(r.front(), kVerdictSuccess);
    // The second entry is read just when the list has two; otherwise the failure is already
    // recorded and an empty text goes back.
    return r.size() == 2 ? r[1] : std::string();
}

// Builds the two-entry form of a result, a verdict followed by the text; one() below builds the
// other form, a single message.
TextResult verdict(std::string_view v, std::string text) {
    return {std::string(v), text};
}
TextResult one(std::string_view m) {
    return {std::string(m)};
}

// Results can hold megabytes of text: a mismatch prints their starts and lengths only.
std::string describe(const TextResult& r) {
    std::string out = "[";
    for (const auto& entry : r) {
        out += " \"" + entry.substr(0, 60) + (entry.size() > 60 ? "...\"" : "\"") + " (" +
               std::to_string(entry.size()) + " bytes)";
    }
    return out + " ]";
}

// Returns an AssertionResult so that EXPECT_TRUE prints the shortened description; EXPECT_EQ would
// print both lists in full.
testing::AssertionResult same(const TextResult& actual, const TextResult& expected) {
    if (actual == expected) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "got " << describe(actual) << ", expected " << describe(expected);
}

struct Pieces {
    std::string header, body, check;
};

// Cuts by position: 64 header bytes take 88 base64 characters, 32 check bytes take 44, and the
// body is what lies between, so 288 characters leave a body of 156. The text must have at least
// 132 characters, or the subtraction wraps around.
Pieces split(const std::string& c) {
    return {c.substr(0, 88), c.substr(88, c.size() - 132), c.substr(c.size() - 44)};
}

// A piece that is not base64 records a failure and gives empty bytes, so the caller does not
// dereference a missing value.
SecureBytes decoded(std::string_view base64) {
    auto bytes = decodeBase64(base64);
    EXPECT_TRUE(bytes.has_value()) << base64.substr(0, 40);
    return bytes ? std::move(*bytes) : SecureBytes();
}

std::string repeated(std::string_view unit, std::size_t count) {
    std::string s;
    s.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        s += unit;
    }
    return s;
}

// A text of exactly n UTF-8 bytes mixing one- to four-byte characters, so that multi-byte
// characters straddle check blocks.
std::string mixedText(std::size_t n) {
    // One round of these units is 1 + 2 + 3 + 4 + 1 + 1 = 12 bytes, a length that does not divide
    // the check block, so characters fall differently at each block edge.
    static constexpr std::string_view units[] = {
        "a", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "Z", "\n"};
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i) {
        const auto u = units[i % std::size(units)];
        // A unit that would overrun n is replaced by a one-byte "x", so the length comes out
        // exact: for n = 2, "a" fits, the two-byte character would make 3, and the result is "ax".
        s += s.size() + u.size() <= n ? u : "x";
    }
    // The encryptor trims white space at the ends, so a text ending in a line break, as at n = 12,
    // would not come back whole.
    if (!s.empty() && s.back() == '\n') {
        s.back() = 'y';
    }
    return s;
}

// Makes a ciphertext under testHash with a seed and lead-in the real encryptor would pick for
// itself. The number of steps has to match the engine that will read the result.
std::string forge(std::string_view seed, std::span<const std::uint8_t> leadIn,
                  std::string_view plain, std::size_t steps = kShortSteps) {
    const test::TextCiphertextParts p =
        test::forgeTextParts(testHash().span(), seed, leadIn, bytesOf(plain), steps);
    return encodeBase64(p.header) + encodeBase64(p.body) + encodeBase64(p.check);
}

// A fixed seed of 64 characters, the number of bytes a header decodes to.
constexpr std::string_view kSeed =
    "Vx7rQ2mN9pLkT4aZc8bYw1eHs5uJf0gDi3oRn6tWq2yAxEv7KlMzP4jSh9GdCbFU";

// Builds the bytes that stand before the plain text in a body: one length byte, that many padding
// bytes, then 16 more. leadIn(3) gives 3, "ppp" and 0xA0 to 0xAF, 20 bytes in all. The length has
// one byte, so padding may be at most 255.
std::vector<std::uint8_t> leadIn(std::size_t padding) {
    std::vector<std::uint8_t> block(1 + padding, 'p');
    block[0] = static_cast<std::uint8_t>(padding);
    for (std::uint8_t i = 0; i < 16; ++i) {
        block.push_back(static_cast<std::uint8_t>(0xA0 + i));
    }
    return block;
}

class TextEngineTest : public ::testing::Test {
protected:
    TextEngine engine_{kShortSteps};
};

TEST_F(TextEngineTest, RoundTripsAtTheLengthsThatMatter) {
    // The lengths sit around the two places where behaviour changes: 100 bytes, below which a text
    // gets extra padding, and 2,500 bytes, the size of a check block.
    const std::size_t lengths[] = {1, 99, 100, 101, 2'499, 2'500, 2'501, 3'900};
    for (const std::size_t n : lengths) {
        for (const std::string& text : {std::string(n, 'q'), mixedText(n)}) {
            SCOPED_TRACE(testing::Message() << n << " bytes");
            const std::string c = encryptOk(engine_, text);
            const Pieces p = split(c);
            const std::size_t b = decoded(p.body).size();
            // Base64 turns each started group of 3 bytes into 4 characters: a body of 117 bytes
            // takes 156.
            EXPECT_EQ(c.size(), 88 + 4 * ((b + 2) / 3) + 44);
            // The 17 are the length byte and the 16 bytes after the padding. A shorter text is
            // padded to between 100 and 149 bytes, so one byte gives a body of 117 to 166; from
            // 100 bytes on, the padding is 0 to 49.
            if (n < 100) {
                EXPECT_GE(b, 17 + 100u);
                EXPECT_LE(b, 17 + 149u);
            } else {
                EXPECT_GE(b, 17 + n);
                EXPECT_LE(b, 17 + n + 49);
            }
            EXPECT_TRUE(same(decrypt(engine_, c), verdict(kVerdictSuccess, text)));
        }
    }
}

TEST_F(TextEngineTest, CiphertextPiecesOfAOneCharacterText) {
    // The padding length varies from run to run, so several runs are needed to probe the range.
    for (int i = 0; i < 20; ++i) {
        const std::string c = encryptOk(engine_, "a");
        const Pieces p = split(c);
        // A one-byte text has a body of 117 to 166 bytes, which is 156 to 224 characters; adding
        // 88 and 44 gives 288 to 356.
        EXPECT_GE(c.size(), 288u);
        EXPECT_LE(c.size(), 356u);
        EXPECT_EQ(c.size() % 4, 0u);
        EXPECT_GE(p.body.size(), 156u);
        EXPECT_LE(p.body.size(), 224u);
        // 64 bytes leave one byte over after 21 groups of three, hence two padding signs; the 32
        // check bytes leave two over, hence one.
        EXPECT_TRUE(p.header.ends_with("==") && !p.header.ends_with("==="));
        EXPECT_TRUE(p.check.ends_with("=") && !p.check.ends_with("=="));

        SecureBytes seed = decoded(p.header);
        ASSERT_EQ(seed.size(), 64u);
        for (std::size_t k = 0; k < 64; ++k) {
            // The header is the seed XORed with a fixed mask, so applying the mask again gives the
            // seed back, and each of its bytes must come from the random alphabet.
            seed[k] ^= kHeaderMask[k];
            EXPECT_NE(kRandomAlphabet.find(static_cast<char>(seed[k])), std::string_view::npos);
        }
    }
}

TEST_F(TextEngineTest, TwoEncryptionsOfOneTextDiffer) {
    const std::string a = encryptOk(engine_, "the same text");
    const std::string b = encryptOk(engine_, "the same text");
    // Equal headers would mean a repeated seed, and with it the same stream for two texts.
    EXPECT_NE(split(a).header, split(b).header);
    EXPECT_NE(split(a).body, split(b).body);
    EXPECT_TRUE(same(decrypt(engine_, a), verdict(kVerdictSuccess, "the same text")));
    EXPECT_TRUE(same(decrypt(engine_, b), verdict(kVerdictSuccess, "the same text")));
}

TEST_F(TextEngineTest, EncryptsTheTrimmedTextAndTheDecryptorTrimsNothing) {
    // A byte order mark, an ideographic space and a no-break space are trimmed at the ends along
    // with ASCII white space, while the line break and blanks inside the text stay.
    const std::string c =
        encryptOk(engine_, "\xef\xbb\xbf \t\r\n Hello,\n  world \xe3\x80\x80\xc2\xa0\r\n");
    EXPECT_TRUE(same(decrypt(engine_, c), verdict(kVerdictSuccess, "Hello,\n  world")));
    // The pieces are cut by position, so a leading blank lands in the header and a trailing line
    // break in the check piece; that is why the two give different messages.
    EXPECT_TRUE(same(decrypt(engine_, " " + c), one(kSomeKindOfError)));
    EXPECT_TRUE(same(decrypt(engine_, c + "\n"), one(kSomethingNotRight)));
}

TEST_F(TextEngineTest, EncryptorFailures) {
    const SecureBytes hash63(testHash().data(), 63);
    SecureBytes hash65 = testHash();
    hash65.push_back(1);
    struct Case {
        const char* what;
        // A reference, yet the temporary in the empty hash row stays valid: braced aggregate
        // initialization extends its life to that of the array.
        const SecureBytes& hash;
        std::string text;
        TextResult expected;
    };
    // The limit is 15,750,000 bytes of UTF-8, not characters: 5,250,001 characters of three bytes
    // make 15,750,003 and are refused. The last row is far below that limit but one byte longer
    // than the 6,144 bytes of these short streams, so it fails later and with another message.
    const Case cases[] = {
        {"hash of 63", hash63, "text", one(kSomeKindOfError)},
        {"hash of 65", hash65, "text", one(kSomeKindOfError)},
        {"empty hash", SecureBytes(), "text", one(kSomeKindOfError)},
        {"empty text", testHash(), "", one(kNothingToEncrypt)},
        {"only white space", testHash(), " \t\r\n\xe3\x80\x80\xef\xbb\xbf\xc2\x85 ",
         one(kNothingToEncrypt)},
        {"not UTF-8", testHash(), "caf\xe9", one(kSomeKindOfError)},
        {"a surrogate", testHash(), "a\xed\xa0\x80", one(kSomeKindOfError)},
        {"one byte over the limit", testHash(), std::string(15'750'001, 'a'),
         one(kNotDesignedForInput)},
        {"5,250,001 three-byte characters", testHash(), repeated("\xe2\x82\xac", 5'250'001),
         one(kNotDesignedForInput)},
        {"longer than the stream", testHash(), std::string(6'145, 'a'), one(kEncryptionFailed)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(same(encrypt(engine_, c.text, c.hash), c.expected));
    }
}

// One ciphertext made by the engine; the rows take it apart.
class TextDecryptorFailures : public TextEngineTest {
protected:
    void SetUp() override {
        text_ = "a text long enough to have a body";
        cipher_ = encryptOk(engine_, text_);
        p_ = split(cipher_);
    }
    std::string text_, cipher_;
    Pieces p_;
};

// Valid base64 for 64 bytes that the mask turns into 0xFF throughout. That byte does not occur in
// UTF-8, so the header passes the base64 step and fails at the next one.
std::string badHeader() {
    std::vector<std::uint8_t> bytes(64);
    for (std::size_t i = 0; i < 64; ++i) {
        bytes[i] = static_cast<std::uint8_t>(kHeaderMask[i] ^ 0xFF);
    }
    return encodeBase64(bytes);
}

// A valid base64 piece that decodes to the given number of zero bytes. 1,000,000 leaves a
// remainder of 1 when divided by 3, so its piece ends in "=="; two of them joined have padding
// exactly in the middle, with each half valid by itself.
std::string zeroBody(std::size_t bytes) {
    return encodeBase64(std::vector<std::uint8_t>(bytes));
}

TEST_F(TextDecryptorFailures, EveryRowOfTheTable) {
    const std::string notDesigned(kNotDesignedForInput);
    const std::string &h = p_.header, &b = p_.body, &k = p_.check;
    // One bad character keeps the length at 44, so the row tests the decoding of the check piece
    // and not its length.
    std::string starredCheck = k;
    starredCheck[3] = '*';
    struct Case {
        const char* what;
        std::string text;
        TextResult expected;
    };
    // The rows sit on both sides of each limit. 43 characters cannot hold a check piece; 131 hold
    // one but fall one short of header plus check. A body piece of 23,068,673 characters is too
    // long, while 23,068,672 passes the length check and then decodes to 17,301,504 bytes, over
    // the limit of 15,751,000.
    const Case cases[] = {
        {"empty", "", one(kSomethingNotRight)},
        {"43 characters", std::string(43, 'A'), one(kSomethingNotRight)},
        {"check piece not base64", h + b + starredCheck, one(kSomethingNotRight)},
        {"check piece only", k, one(kSomeKindOfError)},
        {"131 characters", h.substr(1) + k, one(kSomeKindOfError)},
        {"header not base64", "*" + h.substr(1) + b + k, one(kSomeKindOfError)},
        {"header not UTF-8", badHeader() + b + k, one(kSomeKindOfError)},
        {"no body", h + k, one(kBodyLengthError)},
        {"body of 17", h + std::string(17, 'A') + k, one(kBodyLengthError)},
        {"body over the limit", h + std::string(23'068'673, 'A') + k, one(kBodyLengthError)},
        {"blank in the body", h + b.substr(0, 8) + " " + b.substr(8) + k, one(kBodyPieceError)},
        {"line break in the body", h + b.substr(0, 8) + "\r\n" + b.substr(8) + k,
         one(kBodyPieceError)},
        {"body length not a multiple of 4", h + b + "A" + k, one(kBodyPieceError)},
        {"body not base64", h + "*" + b.substr(1) + k, one(kBodyPieceError)},
        // Long bodies are decoded in two halves; the halves must not pass where the whole fails.
        {"padding in the middle of a long body", h + zeroBody(1'000'000) + zeroBody(1'000'000) + k,
         one(kBodyPieceError)},
        {"bad character late in a long body",
         h + zeroBody(2'000'000).replace(2'600'000, 1, "*") + k, one(kBodyPieceError)},
        {"largest body piece", h + std::string(23'068'672, 'A') + k, one(notDesigned)},
        {"one byte over the body limit", h + zeroBody(15'751'001) + k, one(notDesigned)},
        // Within every limit, but beyond these tests' short streams.
        {"body at the limit", h + zeroBody(15'751'000) + k, one(kSomeKindOfError)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(same(decrypt(engine_, c.text), c.expected));
    }
    // The ciphertext is untouched here, so the error can come only from the length of the hash.
    SecureBytes hash63(testHash().data(), 63);
    EXPECT_TRUE(same(decrypt(engine_, cipher_, hash63), one(kSomeKindOfError)));
}

// A character is a code point; malformed bytes count one each. All valid pieces are ASCII,
// so this only decides which message a damaged text gets.
TEST_F(TextDecryptorFailures, NonAsciiCharactersCountOnceEach) {
    const std::string &h = p_.header, &k = p_.check;
    const std::string e = "\xc3\xa9";
    struct Case {
        const char* what;
        std::string text;
        TextResult expected;
    };
    // Bytes and characters would give different answers here. 44 two-byte characters are 88 bytes
    // but just fill a check piece; 9 four-byte characters are 36 bytes, yet as 9 characters they
    // are too short for a body. 18 characters get past the length check and fail as base64
    // instead.
    const Case cases[] = {
        {"44 two-byte characters", repeated(e, 44), one(kSomethingNotRight)},
        {"a two-byte character ends the check piece", h + p_.body + k.substr(1) + e,
         one(kSomethingNotRight)},
        {"body of 17 two-byte characters", h + repeated(e, 17) + k, one(kBodyLengthError)},
        {"body of 18 two-byte characters", h + repeated(e, 18) + k, one(kBodyPieceError)},
        {"body of 17 malformed bytes", h + std::string(17, '\xff') + k, one(kBodyLengthError)},
        {"body of 9 four-byte characters", h + repeated("\xf0\x9f\x98\x80", 9) + k,
         one(kBodyLengthError)},
        {"header of 87 + one two-byte character", h.substr(0, 87) + e + p_.body + k,
         one(kSomeKindOfError)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(same(decrypt(engine_, c.text), c.expected));
    }
}

TEST_F(TextDecryptorFailures, TamperingNeverGivesSuccess) {
    // Another valid check piece: the text still deciphers, the verdict is "fail".
    const std::string otherCheck = encodeBase64(std::vector<std::uint8_t>(32, 0x5A));
    EXPECT_TRUE(
        same(decrypt(engine_, p_.header + p_.body + otherCheck), verdict(kVerdictFail, text_)));
    // A check piece of 33 bytes can never match.
    const std::string longCheck = encodeBase64(std::vector<std::uint8_t>(33, 0x5A));
    EXPECT_TRUE(
        same(decrypt(engine_, p_.header + p_.body + longCheck), verdict(kVerdictFail, text_)));

    const SecureBytes body = decoded(p_.body);
    // The plain text closes the body, so its start follows from the two lengths without knowing
    // the random padding.
    const std::size_t plainStart = body.size() - text_.size();
    ASSERT_GE(plainStart, 18u) << "a text under 100 bytes always has padding";
    for (std::size_t at = 0; at < body.size(); ++at) {
        SCOPED_TRACE(testing::Message() << "body byte " << at);
        SecureBytes changed = body;
        // Flips one bit in one body byte per round and leaves the other pieces alone, so the whole
        // body is covered byte by byte.
        changed[at] ^= 0x01;
        const TextResult r = decrypt(engine_, p_.header + encodeBase64(changed.span()) + p_.check);
        ASSERT_FALSE(r.size() == 2 && r[0] == kVerdictSuccess);
        // Padding runs from 1 up to the 16 bytes before the text. With 33 bytes of text and 67 of
        // padding, the text starts at 84 and the padding fills 1 to 67. Changing it leaves the
        // text intact, yet the check value must notice.
        if (at >= 1 && at < plainStart - 16) {
            EXPECT_TRUE(same(r, verdict(kVerdictFail, text_))) << "padding byte";
        } else if (at >= plainStart && r.size() == 2) {
            // Damage to one byte of the text must not spread: the text comes back with its length
            // kept and exactly one byte different, under the verdict "fail".
            EXPECT_EQ(r[0], kVerdictFail);
            ASSERT_EQ(r[1].size(), text_.size());
            std::size_t differences = 0;
            for (std::size_t i = 0; i < text_.size(); ++i) {
                differences += r[1][i] != text_[i];
            }
            EXPECT_EQ(differences, 1u);
        }
    }
}

TEST_F(TextDecryptorFailures, AnotherPasswordNeverGivesSuccess) {
    const SecureBytes other = Gearbox().basicPasswordHash(std::string_view("correct horse"));
    for (int i = 0; i < 10; ++i) {
        const TextResult r = decrypt(engine_, encryptOk(engine_, text_), other);
        // A wrong key gives arbitrary bytes, so either outcome is allowed: a message if they do
        // not form a valid body, or a doubtful text marked "fail". Each round encrypts anew, so
        // the bytes differ.
        EXPECT_TRUE(r == one(kSomeKindOfError) || (r.size() == 2 && r[0] == kVerdictFail));
    }
}

TEST_F(TextEngineTest, ReadsTheFormatAsDocumented) {
    struct Case {
        const char* what;
        std::size_t padding;
        std::string plain;
        TextResult expected;
    };
    // The decryptor takes the padding length from the first byte and does not insist on the
    // encryptor's own ranges: 77 and 255 both lie outside the 99 to 148 a one-byte text would get.
    // It also accepts an empty text, which the encryptor refuses.
    const Case cases[] = {
        {"padded short text", 77, "x", verdict(kVerdictSuccess, "x")},
        {"two full check blocks and one byte", 3, mixedText(5'001),
         verdict(kVerdictSuccess, mixedText(5'001))},
        {"a padding length of 255", 255, "y", verdict(kVerdictSuccess, "y")},
        {"no plain bytes", 0, "", verdict(kVerdictSuccess, "")},
        {"malformed plain bytes", 5, "ok\xff", one(kSomeKindOfError)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(same(decrypt(engine_, forge(kSeed, leadIn(c.padding), c.plain)), c.expected));
    }
    // The lead-in announces more bytes than the body holds.
    std::vector<std::uint8_t> cut = leadIn(200);
    // Cuts the 217 bytes to 100 while the first byte still says 200.
    cut.resize(100);
    std::string c = forge(kSeed, cut, "");
    EXPECT_TRUE(same(decrypt(engine_, c), one(kSomeKindOfError)));

    // A body of several slices of the pass.
    constexpr std::size_t longSteps = 40'000;
    // 40,000 steps give 2,560,000 stream bytes, enough for the 2,000,029 of this body: 1 + 9 + 16
    // bytes of lead-in and the text.
    const std::string longText = mixedText(2'000'003);
    EXPECT_TRUE(same(decrypt(TextEngine(longSteps), forge(kSeed, leadIn(9), longText, longSteps)),
                     verdict(kVerdictSuccess, longText)));
}

TEST_F(TextEngineTest, AnExceptionInARunGivesTheFailureResult) {
    TextEngine engine(2 * 4096);
    // The entries are noexcept, so an exception leaving one would end the program; it has to be
    // caught inside and turned into that entry's general failure message.
    engine.setProgressObserver([](const TextProgress&) { throw std::runtime_error("observer"); });
    EXPECT_TRUE(same(encrypt(engine, "text"), one(kEncryptionFailed)));
    // Made by an engine without the observer, because the one above cannot finish an encryption.
    const std::string c = encryptOk(TextEngine(2 * 4096), "text");
    EXPECT_TRUE(same(decrypt(engine, c), one(kSomeKindOfError)));
}

TEST(TextEngineProgress, ReportsDerivationThenTheCipherPassWithTheHashAlreadyWiped) {
    constexpr std::size_t steps = 40'000;
    TextEngine engine(steps);
    std::vector<TextProgress> reports;
    // Long enough for the cipher pass to report progress, and still within the 2,560,000 bytes of
    // a 40,000-step stream.
    TextArguments arguments{testHash(), mixedText(2'400'000)};
    bool hashWipedDuringPass = true;
    engine.setProgressObserver([&](const TextProgress& p) {
        reports.push_back(p);
        if (p.stage == TextStage::cipherPass) {
            // The observer looks at the caller's own arguments while the call is running, so it
            // sees whether the hash was wiped before the pass and not merely by the time of
            // return.
            hashWipedDuringPass = hashWipedDuringPass && allZero(arguments.passwordHash);
        }
    });
    // Copied before the call, since the engine receives the arguments by non-const reference.
    const std::string text = arguments.text;
    TextResult r = engine.textEncryptor(arguments);
    ASSERT_EQ(r.size(), 2u);

    auto check = [](const std::vector<TextProgress>& seen, std::uint64_t plainBytes) {
        const auto pass = std::find_if(seen.begin(), seen.end(), [](const TextProgress& p) {
            return p.stage == TextStage::cipherPass;
        });
        // Derivation must report first. This also keeps the step back to pass - 1 below inside the
        // list.
        ASSERT_NE(pass, seen.begin());
        EXPECT_TRUE(std::all_of(seen.begin(), pass, [](const TextProgress& p) {
            return p.stage == TextStage::keyDerivation && p.total == 2 * steps;
        }));
        // Derivation counts two units per step, 80,000 here, and its last report must reach the
        // total.
        EXPECT_EQ((pass - 1)->done, 2 * steps);
        ASSERT_NE(pass, seen.end());
        const std::uint64_t bodyBytes = seen.back().total;
        EXPECT_GE(bodyBytes, plainBytes + 17);
        // 66 is the 17 fixed bytes plus the largest padding, 49, of a text of 100 bytes or more.
        EXPECT_LE(bodyBytes, plainBytes + 66);
        EXPECT_TRUE(std::all_of(pass, seen.end(), [&](const TextProgress& p) {
            return p.stage == TextStage::cipherPass && p.total == bodyBytes;
        }));
        EXPECT_EQ(seen.back().done, bodyBytes);
        // Each stage is tested by itself, because the count starts afresh with the cipher pass.
        // Within a stage it may stand still but must not fall.
        for (auto stage : {seen.begin(), pass}) {
            const auto end = stage == pass ? seen.end() : pass;
            EXPECT_TRUE(
                std::is_sorted(stage, end, [](const TextProgress& a, const TextProgress& b) {
                    return a.done < b.done;
                }));
        }
    };
    check(reports, text.size());
    EXPECT_TRUE(hashWipedDuringPass);

    // The observer keeps adding to the same list, so it is emptied before each further run.
    reports.clear();
    TextArguments back{testHash(), r[1]};
    EXPECT_TRUE(same(engine.textDecryptor(back), verdict(kVerdictSuccess, text)));
    check(reports, text.size());

    reports.clear();
    TextArguments shortText{testHash(), "short"};
    engine.textEncryptor(shortText);
    // A text this short must be encrypted without any report of the cipher pass.
    EXPECT_TRUE(std::none_of(reports.begin(), reports.end(), [](const TextProgress& p) {
        return p.stage == TextStage::cipherPass;
    }));
}

// Callers branch on the reading, not on the list: a shape no engine gives must never read as
// a text with a matching check value.
TEST(TextResultReading, TellsTextsFromMessagesAndMalformedLists) {
    using Kind = TextOutcome::Kind;
    struct Case {
        const char* name;
        TextResult result;
        Kind kind;
        std::string_view text;
    };
    // The verdict is compared exactly, so "Success" with a capital is an unknown verdict. The
    // number of entries comes first: "success" alone is a message, and three entries are malformed
    // even though the first reads like a good verdict.
    const Case cases[] = {
        {"success", verdict(kVerdictSuccess, "plain"), Kind::success, "plain"},
        {"fail", verdict(kVerdictFail, "doubtful"), Kind::fail, "doubtful"},
        {"unknown verdict", verdict("Success", "text"), Kind::otherVerdict, "text"},
        {"empty text", verdict(kVerdictSuccess, ""), Kind::success, ""},
        {"message", one(kSomeKindOfError), Kind::message, kSomeKindOfError},
        {"message that reads like a verdict", one(kVerdictSuccess), Kind::message, "success"},
        {"empty list", {}, Kind::malformed, ""},
        {"three entries", {"success", "a", "b"}, Kind::malformed, "success"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextOutcome outcome = readTextResult(c.result);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.text, c.text);
        // Any two-entry list carries a text, even under an unknown verdict; whether to trust it is
        // told by the kind.
        EXPECT_EQ(outcome.carriesText(), c.result.size() == 2);
    }
}

// Full-length streams: the largest text fills 15,750,066 of a stream's 16,000,000 bytes.
TEST(TextEngineFullStreams, LargestTextRoundTripsAndOneByteMoreIsRefused) {
    const TextEngine engine;
    std::string text = mixedText(kTextMaxPlainBytes);
    // With this white space the input is over the limit, so the test also shows that the limit
    // applies to the trimmed text.
    const std::string padded = "\r\n  " + text + " \xe3\x80\x80\n";
    const std::string c = encryptOk(engine, padded);
    // The largest body is 15,750,000 + 17 + 49 = 15,750,066 bytes, or 21,000,088 characters; the
    // header and check piece add 132.
    EXPECT_LE(c.size(), 21'000'220u);
    EXPECT_GE(c.size(), 88 + 4 * ((kTextMaxPlainBytes + 17 + 2) / 3) + 44);
    EXPECT_TRUE(same(decrypt(engine, c), verdict(kVerdictSuccess, text)));

    // A letter, since white space at the end would be trimmed away and the text would fit again.
    text += 'b';
    EXPECT_TRUE(same(encrypt(engine, text), one(kNotDesignedForInput)));
}

} // namespace
} // namespace vextrel
