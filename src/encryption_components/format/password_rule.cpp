/*
 * Decides whether an already trimmed password may be used, giving either the message to show or
 * nothing when it is accepted.
 */
#include "vextrel/password_rule.h"

#include "vextrel/messages.h"
#include "vextrel/utf8_text.h"

namespace vextrel {

bool passwordLongEnough(std::string_view trimmedPassword) noexcept {
    // Counts UTF-16 units, so a character of four UTF-8 bytes counts as two.
    return utf16Length(trimmedPassword) >= kMinPasswordLength;
}

std::optional<std::string_view>
passwordRefusal(std::string_view trimmedPassword,
                std::optional<std::string_view> trimmedConfirmation) noexcept {
    if (!passwordLongEnough(trimmedPassword)) {
        return kPasswordTooShort;
    }
    // Without a confirmation the comparison is skipped; length is judged first, so a short
    // password that also differs is reported as too short.
    if (trimmedConfirmation && *trimmedConfirmation != trimmedPassword) {
        return kPasswordsDiffer;
    }
    return std::nullopt;
}

} // namespace vextrel
