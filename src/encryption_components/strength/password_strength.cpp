/*
 * Estimates how long a password would withstand guessing and puts the result into words. With
 * zxcvbn built in, estimatePasswordStrength adds up the bits of the matches that cover the
 * password, turns them into seconds and picks a band; for a weak one, explainWeakness also records
 * the main pattern and what is left beside it. The text functions work from the finished estimate
 * alone and never see the password. Without zxcvbn there is no estimate at all.
 */
#include "vextrel/password_strength.h"

#include "vextrel/password_rule.h"
#include "vextrel/secure_bytes.h"
#include "vextrel/utf8_text.h"

#if VEXTREL_HAVE_ZXCVBN
#include <zxcvbn.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace vextrel {

namespace {

// "3 hours", "1 day": a count rounded to what a reader takes in at a glance.
std::string countOf(double amount, std::string_view unit) {
    // Below 10 the count is rounded to a whole number, from 10 on to a multiple of 5: 3.4 gives 3,
    // 12 gives 10 and 13 gives 15. The floor of 1 keeps "0" out of the text.
    const double rounded = amount < 10 ? std::round(amount) : std::round(amount / 5) * 5;
    const auto whole = static_cast<long long>(std::max(rounded, 1.0));
    std::string text = std::to_string(whole) + " " + std::string(unit);
    if (whole != 1) {
        text += "s";
    }
    return text;
}

#if VEXTREL_HAVE_ZXCVBN

// zxcvbn copies pieces of the password into locals as it walks its dictionary: the stack it
// ran on is overwritten before the estimate returns. Its deepest walk stays well inside this.
constexpr std::size_t kStackWipeBytes = 64 * 1024;

// Must stay a call of its own: its frame then lies over the stack that zxcvbn's finished calls
// used. Inlined, the array would belong to the caller's frame and miss that area.
[[gnu::noinline]] void wipeStackBelowCaller() {
    std::array<std::uint8_t, kStackWipeBytes> area;
    secureWipe(area.data(), area.size());
}

struct MatchListFree {
    void operator()(ZxcMatch_t* info) const noexcept { ZxcvbnFreeInfo(info); }
};
using MatchList = std::unique_ptr<ZxcMatch_t, MatchListFree>;

bool isContinuationByte(std::uint8_t byte) {
    // UTF-8 bytes after the first of a character have the form 10xxxxxx. In the pair 0xD0 0xB6,
    // the first masks to 0xC0 and starts a character, while the second masks to 0x80 and continues
    // it.
    return (byte & 0xC0) == 0x80;
}

bool isAsciiDigit(std::uint8_t byte) {
    return byte >= '0' && byte <= '9';
}

bool isAsciiLetter(std::uint8_t byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

std::size_t charactersIn(std::string_view bytes) {
    std::size_t count = 0;
    for (const char c : bytes) {
        count += isContinuationByte(static_cast<std::uint8_t>(c)) ? 0 : 1;
    }
    return count;
}

// zxcvbn counts bytes, and prices each byte of a character beyond ASCII as a character of its
// own: four Cyrillic letters would count as eight. Its guesses at random runs are counted per
// character here, so a word of another alphabet is no stronger than one of the Latin one.
double bitsOf(const ZxcMatch_t& match, std::string_view password) {
    // Only plain random runs are repriced. The length check also keeps the division below from
    // dividing by zero.
    const double bits = match.MltEnpy;
    if (match.Type != BRUTE_MATCH || match.Length <= 0) {
        return bits;
    }
    const std::string_view run = password.substr(static_cast<std::size_t>(match.Begin),
                                                 static_cast<std::size_t>(match.Length));
    const double perByte = match.Entrpy / match.Length;
    const double runBits = perByte * static_cast<double>(charactersIn(run));
    // Whatever zxcvbn added to the match beyond its own entropy is kept unscaled. An 8-byte run of
    // 4 characters with Entrpy 40 and MltEnpy 42 costs 5 bits a byte, so 20 for the characters
    // plus 2, giving 22 instead of 42.
    return runBits + (match.MltEnpy - match.Entrpy);
}

WeaknessReason reasonOf(const ZxcMatch_t& match, std::string_view password) {
    const int type = match.Type;
    // MULTIPLE_MATCH is a flag combined with the base type, so it is tested first: a flagged type
    // would equal none of the case labels below.
    if ((type & MULTIPLE_MATCH) != 0 || type == REPEATS_MATCH) {
        return WeaknessReason::repeat;
    }
    switch (type) {
    case DICTIONARY_MATCH:
    case USER_MATCH: {
        const std::string_view word = password.substr(static_cast<std::size_t>(match.Begin),
                                                      static_cast<std::size_t>(match.Length));
        // One ASCII letter or one byte of a character beyond ASCII makes the entry a word; an
        // entry of digits and signs alone, such as 123456, is called a password instead.
        for (const char c : word) {
            const auto byte = static_cast<std::uint8_t>(c);
            if (isAsciiLetter(byte) || byte >= 0x80) {
                return WeaknessReason::commonWord;
            }
        }
        return WeaknessReason::commonPassword;
    }
    case DICT_LEET_MATCH:
    case USER_LEET_MATCH:
        return WeaknessReason::lookAlikeWord;
    case SEQUENCE_MATCH:
        return WeaknessReason::sequence;
    case SPATIAL_MATCH:
        return WeaknessReason::keyboardPattern;
    case DATE_MATCH:
    case YEAR_MATCH:
        return WeaknessReason::date;
    default:
        return WeaknessReason::none; // random characters, or the tail of a very long password
    }
}

// The pattern that covers most of the password, and what is left beside it.
void explainWeakness(const ZxcMatch_t* path, std::string_view password, StrengthEstimate& out) {
    std::map<WeaknessReason, std::size_t> covered;
    std::size_t commonWordMatches = 0;
    for (const ZxcMatch_t* m = path; m != nullptr; m = m->Next) {
        const WeaknessReason reason = reasonOf(*m, password);
        if (reason != WeaknessReason::none && m->Length > 0) {
            covered[reason] += static_cast<std::size_t>(m->Length);
            commonWordMatches += reason == WeaknessReason::commonWord ? 1 : 0;
        }
    }
    // Length goes before any pattern: a password that is too short gets that reason even if it is
    // also a dictionary word. So does one in which no pattern was recognised.
    if (!passwordLongEnough(password) || covered.empty()) {
        out.reason = WeaknessReason::tooShort;
        return;
    }
    auto main = covered.begin();
    for (auto it = covered.begin(); it != covered.end(); ++it) {
        // Coverage is measured in bytes. The strict comparison lets the first reason in enum order
        // win a tie.
        if (it->second > main->second) {
            main = it;
        }
    }
    out.reason = main->first;
    std::string left;
    // left gathers pieces of the password, so its guard is set up before the first piece is added
    // and covers each return below.
    const WipeOnExit leftWipe{left};
    for (const ZxcMatch_t* m = path; m != nullptr; m = m->Next) {
        if (reasonOf(*m, password) != main->first && m->Length > 0) {
            left += password.substr(static_cast<std::size_t>(m->Begin),
                                    static_cast<std::size_t>(m->Length));
        }
    }
    if (out.reason == WeaknessReason::commonWord && commonWordMatches > 1) {
        out.reason = WeaknessReason::commonWords;
    }
    if (left.empty()) {
        return;
    }
    // Starting from true is sound only because an empty left has already returned; otherwise
    // nothing left over would be reported as a number.
    bool digitsOnly = true;
    for (const char c : left) {
        digitsOnly = digitsOnly && isAsciiDigit(static_cast<std::uint8_t>(c));
    }
    constexpr std::size_t kFewCharacters = 4;
    // Digits count as a number whatever their length, so "2024" is a number and "x7" a few
    // characters. A longer mixed remainder sets no extra.
    if (digitsOnly) {
        out.extra = WeaknessExtra::number;
    } else if (charactersIn(left) <= kFewCharacters) {
        out.extra = WeaknessExtra::fewCharacters;
    }
}

#endif

} // namespace

// Returns nullopt when built without zxcvbn, which callers must keep apart from a weak result.
std::optional<StrengthEstimate> estimatePasswordStrength(std::string_view trimmedPassword) {
#if VEXTREL_HAVE_ZXCVBN
    // zxcvbn reads a C string: it sees what comes before a NUL, and so counts no more guesses
    // than the whole password needs.
    const std::string_view password = trimmedPassword.substr(0, trimmedPassword.find('\0'));
    // A string_view need not end in a NUL, so zxcvbn gets a terminated copy. Its address is taken
    // only after push_back, which may move the buffer.
    SecureBytes terminated(password);
    terminated.push_back(0);

    StrengthEstimate estimate;
    {
        ZxcMatch_t* info = nullptr;
        ZxcvbnMatch(reinterpret_cast<const char*>(terminated.data()), nullptr, &info);
        // Owns the match list from here on. The enclosing block frees it before the stack wipe, so
        // the stack used by that freeing is covered too.
        const MatchList path(info);
        for (const ZxcMatch_t* m = path.get(); m != nullptr; m = m->Next) {
            estimate.bits += bitsOf(*m, password);
        }
        // On average a guesser succeeds after half of the possibilities, hence one bit less: 41
        // bits mean 2^40 guesses.
        estimate.secondsToGuess = std::exp2(estimate.bits - 1) / kAssumedGuessesPerSecond;
        // A password below the length rule is weak however many bits it scored.
        if (!passwordLongEnough(password) || estimate.secondsToGuess < kWeakBelowSeconds) {
            estimate.band = StrengthBand::weak;
            explainWeakness(path.get(), password, estimate);
        } else if (estimate.secondsToGuess < kStrongFromSeconds) {
            estimate.band = StrengthBand::fair;
        } else {
            estimate.band = StrengthBand::strong;
        }
    }
    wipeStackBelowCaller();
    return estimate;
#else
    (void)trimmedPassword;
    return std::nullopt;
#endif
}

std::string_view strengthBandName(StrengthBand band) noexcept {
    switch (band) {
    case StrengthBand::weak:
        return "Weak";
    case StrengthBand::fair:
        return "Fair";
    case StrengthBand::strong:
        return "Strong";
    }
    return "Weak";
}

std::string weaknessText(const StrengthEstimate& estimate) {
    if (estimate.band != StrengthBand::weak) {
        return {};
    }
    static const std::map<WeaknessReason, std::string_view> kReasonWords = {
        {WeaknessReason::tooShort, "too short"},
        {WeaknessReason::commonWord, "a common word"},
        {WeaknessReason::commonWords, "common words"},
        {WeaknessReason::commonPassword, "a common password"},
        {WeaknessReason::lookAlikeWord, "a common word with look-alike swaps"},
        {WeaknessReason::keyboardPattern, "a keyboard pattern"},
        {WeaknessReason::date, "a date"},
        {WeaknessReason::repeat, "a repeat"},
        {WeaknessReason::sequence, "a sequence"},
    };
    const auto words = kReasonWords.find(estimate.reason);
    // A reason with no entry in the table, such as none, reads as "too short".
    std::string text(words == kReasonWords.end() ? "too short" : words->second);
    // explainWeakness returns before it looks for an extra when the reason is tooShort, so there
    // is none to add.
    if (estimate.reason == WeaknessReason::tooShort) {
        return text;
    }
    switch (estimate.extra) {
    case WeaknessExtra::number:
        // The look-alike wording already contains "with", so it continues with "and": "a common
        // word with look-alike swaps and a number".
        text +=
            estimate.reason == WeaknessReason::lookAlikeWord ? " and a number" : " with a number";
        break;
    case WeaknessExtra::fewCharacters:
        text += estimate.reason == WeaknessReason::lookAlikeWord ? " and a few more characters"
                                                                 : " with a few more characters";
        break;
    case WeaknessExtra::none:
        break;
    }
    return text;
}

std::string strengthSummary(const StrengthEstimate& estimate) {
    switch (estimate.band) {
    case StrengthBand::weak:
        return "Weak: " + weaknessText(estimate);
    case StrengthBand::fair:
        return "Fair: a little longer would make it strong";
    case StrengthBand::strong:
        return "Strong";
    }
    return {};
}

std::string timeToGuessText(const StrengthEstimate& estimate) {
    const std::string who =
        std::to_string(static_cast<int>(kAssumedGraphicsCards)) + " graphics cards would ";
    const double s = estimate.secondsToGuess;
    constexpr double kMinute = 60;
    constexpr double kHour = 60 * kMinute;
    constexpr double kDay = 24 * kHour;
    constexpr double kMonth = kSecondsPerYear / 12;
    if (s < 1) {
        return who + "guess it in under a second";
    }
    // The same bound that starts the strong band, so a password rated fair always gets a time in
    // the units below.
    if (s >= kStrongFromSeconds) {
        return who + "need more than a thousand years to guess it";
    }
    const std::pair<double, std::string_view> units[] = {
        {kSecondsPerYear, "year"}, {kMonth, "month"},   {kDay, "day"},
        {kHour, "hour"},           {kMinute, "minute"}, {1, "second"},
    };
    // Units run from longest to shortest and the first that fits is used, so the order of the
    // table matters. 5400 seconds are 1.5 hours and read "2 hours"; 58 seconds are short of a
    // minute and read "60 seconds" after rounding.
    for (const auto& [length, unit] : units) {
        if (s >= length) {
            return who + "guess it in about " + countOf(s / length, unit);
        }
    }
    return who + "guess it in under a second";
}

} // namespace vextrel
