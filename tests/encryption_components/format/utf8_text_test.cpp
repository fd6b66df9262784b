#include "format/file_format.h"
#include "format/seed_field.h"
#include "vextrel/utf8_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vextrel {
namespace {

struct ValidationCase {
    std::string bytes;
    bool valid;
};

// Strict UTF-8, the one validator of the program: texts and seed fields alike.
std::vector<ValidationCase> validationCases() {
    const std::string asciiRun(15, 'a');
    return {
        {"", true},
        {"plain ASCII text", true},
        {"\xc3\xa9", true},          // U+00E9
        {"\xe2\x82\xac", true},      // U+20AC
        {"\xf0\x9f\x98\x80", true},  // U+1F600
        {"\xed\x9f\xbf", true},      // U+D7FF, just below the surrogates
        {"\xee\x80\x80", true},      // U+E000, just above them
        {"\xf4\x8f\xbf\xbf", true},  // U+10FFFF
        {"\xc0\x80", false},         // overlong U+0000
        {"\xc1\xbf", false},         // overlong U+007F
        {"\xe0\x80\x80", false},     // overlong
        {"\xe0\x9f\xbf", false},     // overlong U+07FF
        {"\xf0\x8f\xbf\xbf", false}, // overlong U+FFFF
        {"\xed\xa0\x80", false},     // surrogate U+D800
        {"\xed\xbf\xbf", false},     // surrogate U+DFFF
        {"\xf4\x90\x80\x80", false}, // U+110000
        {"\xf5\x80\x80\x80", false}, // lead byte out of range
        {"\xff", false},
        {"\x80", false},                // lone continuation
        {"a\xe2\x82", false},           // truncated
        {"\xf0\x9f\x98", false},        // truncated
        {"\xe2\x28\xa1", false},        // continuation missing
        {asciiRun + "\xe2\x82", false}, // truncated after a run the fast path skips
        {asciiRun + "\xff" + asciiRun, false},
    };
}

TEST(Utf8Text, StrictValidation) {
    for (const ValidationCase& c : validationCases()) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid);
    }
}

// A file's seed field is read with the same validator: the seed, behind ASCII that fills the
// field, comes back byte for byte exactly when it is valid UTF-8.
TEST(Utf8Text, ASeedFieldHoldsExactlyTheValidTexts) {
    for (const ValidationCase& c : validationCases()) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        ASSERT_LE(c.bytes.size(), kSeedFieldSize);
        const std::string seed = std::string(kSeedFieldSize - c.bytes.size(), 'x') + c.bytes;
        const std::optional<std::string> read = readSeedField(makeSeedField(seed).span());
        EXPECT_EQ(read.has_value(), c.valid);
        if (read) {
            EXPECT_EQ(*read, seed);
        }
    }
}

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

TEST(Utf8Text, TrimsExactlyWhiteSpaceAndTheByteOrderMark) {
    const char32_t trimmed[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,
                                0x85,   0xA0,   0x1680, 0x2000, 0x2005, 0x200A,
                                0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF};
    for (const char32_t c : trimmed) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        const std::string ws = utf8(c);
        EXPECT_EQ(trimWhiteSpace(ws + ws + "a " + ws + " b" + ws), "a " + ws + " b");
        EXPECT_EQ(trimWhiteSpace(ws), "");
    }
    // Neighbours and look-alikes that are not White_Space stay.
    const char32_t kept[] = {0x08, 0x0E, 0x1F, 0x84, 0x200B, 0x180E, 0x2060, 0xFEFE, 0x3001};
    for (const char32_t c : kept) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        const std::string text = utf8(c) + "a" + utf8(c);
        EXPECT_EQ(trimWhiteSpace(" " + text + " "), text);
    }
}

TEST(Utf8Text, MalformedBytesStopTheTrimming) {
    EXPECT_EQ(trimWhiteSpace(" \xff "), "\xff");
    EXPECT_EQ(trimWhiteSpace("\x80 a \x80"), "\x80 a \x80");
    // A truncated U+2000 (E2 80 80) at either end is not white space.
    EXPECT_EQ(trimWhiteSpace("a\xe2\x80"), "a\xe2\x80");
    EXPECT_EQ(trimWhiteSpace("\x80\x80 "), "\x80\x80");
    EXPECT_EQ(trimWhiteSpace(""), "");
}

TEST(Utf8Text, Utf16LengthCountsPairsForSupplementaryCharacters) {
    EXPECT_EQ(utf16Length(""), 0u);
    EXPECT_EQ(utf16Length("password"), 8u);
    EXPECT_EQ(utf16Length("\xc3\xa9\xe2\x82\xac"), 2u); // é€
    EXPECT_EQ(utf16Length("ab\xf0\x9f\x98\x80"
                          "cd"),
              6u); // ab😀cd
    EXPECT_EQ(utf16Length("\xf0\x9f\x98\x80\xf0\x9f\x98\x80"), 4u);
}

TEST(Utf8Text, CharactersAreCodePointsAndEveryMalformedByteIsOne) {
    const std::string_view text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z"; // aé€😀z
    EXPECT_EQ(countCharacters(text), 5u);
    const std::size_t offsets[] = {0, 1, 3, 6, 10, 11};
    for (std::size_t i = 0; i < std::size(offsets); ++i) {
        EXPECT_EQ(characterOffset(text, i), offsets[i]) << i;
    }
    EXPECT_EQ(countCharacters("\xff\x80"
                              "a"),
              3u);
    EXPECT_EQ(countCharacters("\xe2\x82"), 2u);
    EXPECT_EQ(characterOffset("\xe2\x82"
                              "a",
                              2),
              2u);
    EXPECT_EQ(countCharacters(""), 0u);
}

} // namespace
} // namespace vextrel
