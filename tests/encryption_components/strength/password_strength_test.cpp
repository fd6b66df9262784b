/*
 * Checks password strength estimates from two sides. Tables of passwords, grouped by the band they
 * must get, feed one parameterized test that runs the estimator and compares band, reason and
 * extra. The remaining tests leave the estimator out: one recomputes the two band limits from the
 * assumed guessing rate, and the others fill in an estimate by hand and compare the exact English
 * wording.
 */
#include "vextrel/password_strength.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vextrel {
namespace {

struct StrengthCase {
    // Becomes part of the GoogleTest name through caseName, so it may hold just letters, digits
    // and underscores and must be unique within its table.
    const char* name;
    std::string password;
    StrengthBand band;
    // Rows that leave out the reason and the extra still check them: the fair and strong tables
    // expect an estimate that names neither.
    WeaknessReason reason = WeaknessReason::none;
    WeaknessExtra extra = WeaknessExtra::none;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing row would be shown as the raw bytes of the struct.
void PrintTo(const StrengthCase& c, std::ostream* out) {
    *out << c.name;
}

std::string caseName(const testing::TestParamInfo<StrengthCase>& param) {
    return param.param.name;
}

class PasswordStrength : public testing::TestWithParam<StrengthCase> {};

TEST_P(PasswordStrength, GivesTheBandAndTheMainReason) {
    const StrengthCase& c = GetParam();
    const StrengthEstimate estimate = estimatePasswordStrength(c.password).value();
    // EXPECT rather than ASSERT, so that a row in the wrong band still shows whether its reason
    // and extra are right.
    EXPECT_EQ(estimate.band, c.band)
        << strengthSummary(estimate) << " (" << estimate.bits << " bits)";
    EXPECT_EQ(estimate.reason, c.reason) << strengthSummary(estimate);
    EXPECT_EQ(estimate.extra, c.extra) << strengthSummary(estimate);
}

using B = StrengthBand;
using R = WeaknessReason;
using E = WeaknessExtra;

INSTANTIATE_TEST_SUITE_P(
    Weak, PasswordStrength,
    testing::Values(
        StrengthCase{"common_word", "password", B::weak, R::commonWord},
        StrengthCase{"common_word_and_number", "password1", B::weak, R::commonWord, E::number},
        StrengthCase{"common_word_and_year", "sunshine2020", B::weak, R::commonWord, E::number},
        StrengthCase{"common_words", "ilovemycat", B::weak, R::commonWords},
        StrengthCase{"common_word_and_symbols", "Password1!", B::weak, R::commonWord,
                     E::fewCharacters},
        StrengthCase{"look_alike_swaps", "P@ssw0rd", B::weak, R::lookAlikeWord},
        StrengthCase{"common_digits", "12345678", B::weak, R::commonPassword},
        StrengthCase{"keyboard_row", "zxcvbnm,./", B::weak, R::keyboardPattern},
        StrengthCase{"date", "19840512", B::weak, R::date},
        StrengthCase{"sequence", "abcdefgh", B::weak, R::sequence},
        StrengthCase{"repeated_letter", "aaaaaaaaaaaa", B::weak, R::repeat},
        StrengthCase{"repeated_word", "catcatcatcat", B::weak, R::repeat},
        StrengthCase{"repeated_accented_letter", "éééééééééé", B::weak, R::repeat},
        // Under the rule's 8 characters, whatever it is made of.
        StrengthCase{"short_random", "k3#Lp9", B::weak, R::tooShort},
        StrengthCase{"short_common_word", "dragon", B::weak, R::tooShort},
        // zxcvbn counts bytes; six characters beyond ASCII are still only six characters.
        StrengthCase{"six_emoji",
                     "\xF0\x9F\x90\x99\xF0\x9F\x8C\xB5\xF0\x9F\x9A\xB2"
                     "\xF0\x9F\x8E\xBB\xF0\x9F\xA7\x8A\xF0\x9F\xA6\x89",
                     B::weak, R::tooShort},
        // A long passphrase of one word over and over.
        StrengthCase{"long_repeat",
                     [] {
                         // Forty times "word " plus a last "word" makes 204 bytes with no trailing
                         // space.
                         std::string s;
                         for (int i = 0; i < 40; ++i) {
                             s += "word ";
                         }
                         return s + "word";
                     }(),
                     B::weak, R::repeat}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Fair, PasswordStrength,
    testing::Values(StrengthCase{"eight_random", "kj3#Lp9!", B::fair},
                    StrengthCase{"words_with_swaps", "Tr0ub4dor&3x", B::fair},
                    // Cyrillic counted per character, not per byte (zxcvbn alone: 16 bytes).
                    StrengthCase{"cyrillic_random", "жщэюфыйц", B::fair}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Strong, PasswordStrength,
    testing::Values(
        StrengthCase{"four_words", "correct horse battery staple", B::strong},
        StrengthCase{"twelve_random", "xK9#mQ2$vL7@", B::strong},
        StrengthCase{"german_passphrase", "Grüße aus dem Schwarzwald, Oma Käthe", B::strong},
        StrengthCase{"russian_passphrase", "Жёлтый кот пьёт холодный чай", B::strong},
        // Beyond the first 100 bytes zxcvbn looks no further; the start alone is strong.
        StrengthCase{"long_passphrase",
                     "the quiet lantern drifts over seven copper hills while my neighbour's "
                     "parrot recites tax law backwards every second tuesday",
                     B::strong}),
    caseName);

// The bands come from the cost of a guess: a million SHA-512 compressions against 10^10 a
// second on each of 100 cards is a million guesses a second; a year of them is 2^45.8 guesses
// on average, a thousand years 2^55.8.
TEST(PasswordStrengthBands, FollowFromTheCostOfAGuess) {
    EXPECT_NEAR(kAssumedGuessesPerSecond, 1e6, 10);
    // The factor 2 turns the average number of guesses into the size of the search space, since a
    // search succeeds halfway on average: 2 * 10^6 * about 3.156 * 10^7 seconds is about 6.3 *
    // 10^13, or 2^45.84.
    EXPECT_NEAR(std::log2(2 * kAssumedGuessesPerSecond * kWeakBelowSeconds), 45.84, 0.01);
    // A thousand times the weak limit adds log2(1000), about 9.97, to the exponent.
    EXPECT_NEAR(std::log2(2 * kAssumedGuessesPerSecond * kStrongFromSeconds), 55.81, 0.01);
}

TEST(PasswordStrengthWords, NameTheBandAndTheReason) {
    // One estimate is changed step by step and untouched fields keep their earlier values, so the
    // order of the steps matters.
    StrengthEstimate e;
    e.band = StrengthBand::weak;
    e.reason = WeaknessReason::commonWord;
    e.extra = WeaknessExtra::number;
    EXPECT_EQ(strengthSummary(e), "Weak: a common word with a number");
    e.reason = WeaknessReason::lookAlikeWord;
    EXPECT_EQ(strengthSummary(e), "Weak: a common word with look-alike swaps and a number");
    // The extra is still number here, but the sentence for a short password must not mention it.
    e.reason = WeaknessReason::tooShort;
    EXPECT_EQ(strengthSummary(e), "Weak: too short");
    // The reason is still tooShort: outside the weak band the wording must ignore it, and
    // weaknessText must give an empty text.
    e.band = StrengthBand::fair;
    EXPECT_EQ(strengthSummary(e), "Fair: a little longer would make it strong");
    EXPECT_EQ(weaknessText(e), "");
    e.band = StrengthBand::strong;
    EXPECT_EQ(strengthSummary(e), "Strong");
}

TEST(PasswordStrengthWords, SayTheTimeToGuessInItsLargestUnit) {
    // The rows sit where the wording changes: 59 rounds to 60 but stays in seconds, 11,400 seconds
    // are 3.17 hours and read as 3, 1 second and 1 day take the singular, and the strong limit
    // itself already reads as more than a thousand years.
    const struct {
        double seconds;
        const char* words;
    } cases[] = {
        {0.001, "100 graphics cards would guess it in under a second"},
        {1, "100 graphics cards would guess it in about 1 second"},
        {59, "100 graphics cards would guess it in about 60 seconds"},
        {3 * 3600 + 600, "100 graphics cards would guess it in about 3 hours"},
        {24 * 3600, "100 graphics cards would guess it in about 1 day"},
        {40 * kSecondsPerYear, "100 graphics cards would guess it in about 40 years"},
        {kStrongFromSeconds,
         "100 graphics cards would need more than a thousand years to guess it"},
    };
    for (const auto& c : cases) {
        StrengthEstimate e;
        // The other fields keep their defaults, so the sentence must follow from the seconds
        // alone.
        e.secondsToGuess = c.seconds;
        EXPECT_EQ(timeToGuessText(e), c.words) << c.seconds;
    }
}

} // namespace
} // namespace vextrel
