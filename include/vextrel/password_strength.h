#pragma once

// How long a password would hold against someone who has a ciphertext made with it and tries
// passwords until one fits. Advice only: the password rule (password_rule.h) is the one rule a
// password must pass, and an estimate never stops a run.
//
// The estimate rests on zxcvbn (its entropy and the patterns it matched: dictionary words,
// keyboard patterns, dates, repeats, sequences) and on what one guess costs against this
// program's formats: the password hash and two chains of kStreamSteps SHA-512 steps, each step
// two compressions of the SHA-512 block function, so about a million compressions per guess.
// The attacker of the bands is a rented farm of kAssumedGraphicsCards graphics cards; a card
// runs kAssumedCompressionsPerCardSecond compressions a second (a 2023 high-end card measures
// about 7.5 billion: the assumption is rounded up, in the attacker's favour). docs/SECURITY.md
// gives the figures and the one-core rate the benchmark measures.

#include <optional>
#include <string>
#include <string_view>

namespace vextrel {

// SHA-512 compressions per guess: both chains (two blocks a step) and the password hash.
inline constexpr double kCompressionsPerGuess = 2.0 * 250'000 * 2 + 2;
inline constexpr double kAssumedCompressionsPerCardSecond = 1e10;
inline constexpr double kAssumedGraphicsCards = 100;
inline constexpr double kAssumedGuessesPerSecond =
    kAssumedGraphicsCards * kAssumedCompressionsPerCardSecond / kCompressionsPerGuess;

// The bands by the average time the farm takes to guess the password (half of all the guesses
// the estimate counts): under a year is weak, a year to a thousand years fair, beyond strong.
inline constexpr double kSecondsPerYear = 365.25 * 24 * 3600;
inline constexpr double kWeakBelowSeconds = kSecondsPerYear;
inline constexpr double kStrongFromSeconds = 1000 * kSecondsPerYear;

enum class StrengthBand { weak, fair, strong };

// The pattern that gives a weak password away, the one covering most of it.
enum class WeaknessReason {
    none, // not weak
    tooShort,
    commonWord,
    commonWords,
    commonPassword, // a common password of digits and symbols, "12345678"
    lookAlikeWord,  // a common word with look-alike swaps, "P@ssw0rd"
    keyboardPattern,
    date,
    repeat,
    sequence,
};

// What is left beside the main pattern, when it is little enough to name.
enum class WeaknessExtra { none, number, fewCharacters };

struct StrengthEstimate {
    StrengthBand band = StrengthBand::weak;
    WeaknessReason reason = WeaknessReason::none;
    WeaknessExtra extra = WeaknessExtra::none;
    double bits = 0;           // log2 of the guesses the estimate counts
    double secondsToGuess = 0; // on average, by the farm above
};

// The estimate of a trimmed password (UTF-8). The password is handed to zxcvbn in a copy that
// is wiped, as is the stack the estimate ran on; nothing of it is kept or logged. Nothing in a
// build without zxcvbn (a Windows build where its source could not be had).
std::optional<StrengthEstimate> estimatePasswordStrength(std::string_view trimmedPassword);

// The band in one word: "Weak", "Fair", "Strong".
std::string_view strengthBandName(StrengthBand band) noexcept;

// The short words shown under the password rows: "Weak: a common word with a number",
// "Fair: a word or two more would make it strong", "Strong".
std::string strengthSummary(const StrengthEstimate& estimate);

// What gives a weak password away, in words: "a common word with a number", "too short".
// Empty for a password that is not weak.
std::string weaknessText(const StrengthEstimate& estimate);

// The time to guess in words: "100 graphics cards would guess it in about 3 hours".
std::string timeToGuessText(const StrengthEstimate& estimate);

} // namespace vextrel
