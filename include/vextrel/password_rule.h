#pragma once

// The password rule both fronts apply before a password is hashed, in this order: trimmed by
// the program's one trimming rule (utf8_text.h), it has at least kMinPasswordLength UTF-16
// code units, the unit in which the screens count what a user typed; and for an encryption
// it equals its trimmed confirmation.

#include <cstddef>
#include <optional>
#include <string_view>

namespace vextrel {

inline constexpr std::size_t kMinPasswordLength = 8;

// Whether a trimmed password (UTF-8) is long enough.
bool passwordLongEnough(std::string_view trimmedPassword) noexcept;

// The message that refuses a trimmed password (kPasswordTooShort or kPasswordsDiffer of
// messages.h), or nothing when it passes. confirmation is the trimmed check field, given only
// for an encryption.
std::optional<std::string_view>
passwordRefusal(std::string_view trimmedPassword,
                std::optional<std::string_view> trimmedConfirmation) noexcept;

} // namespace vextrel
