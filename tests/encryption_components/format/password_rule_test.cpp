#include "vextrel/messages.h"
#include "vextrel/password_rule.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace vextrel {
namespace {

// Both fronts refuse a password by this rule, so its boundary is crossed in the unit the
// screens count (UTF-16 code units), not in bytes or in characters.
TEST(PasswordRule, CountsUtf16UnitsAndChecksTheConfirmationAfterTheLength) {
    struct Case {
        const char* name;
        std::string_view password;
        std::optional<std::string_view> confirmation;
        std::optional<std::string_view> refusal;
    };
    const Case cases[] = {
        {"SevenUnits", "abcdefg", std::nullopt, kPasswordTooShort},
        {"EightUnits", "abcdefgh", std::nullopt, std::nullopt},
        {"Empty", "", std::nullopt, kPasswordTooShort},
        // Seven characters of two bytes each: fourteen bytes, still seven units.
        {"SevenTwoByteCharacters", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
         std::nullopt, kPasswordTooShort},
        // Four characters outside the BMP: four characters, eight units.
        {"FourSurrogatePairs", "\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80",
         std::nullopt, std::nullopt},
        {"ThreePairsAndOneUnit", "\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80x", std::nullopt,
         kPasswordTooShort},
        {"ConfirmationMatches", "abcdefgh", "abcdefgh", std::nullopt},
        {"ConfirmationDiffers", "abcdefgh", "abcdefgH", kPasswordsDiffer},
        {"ConfirmationEmpty", "abcdefgh", "", kPasswordsDiffer},
        {"TooShortBeforeDiffering", "abc", "xyz", kPasswordTooShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(passwordRefusal(c.password, c.confirmation), c.refusal);
        EXPECT_EQ(passwordLongEnough(c.password), c.refusal != kPasswordTooShort);
    }
}

} // namespace
} // namespace vextrel
