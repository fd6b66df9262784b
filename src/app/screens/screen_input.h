#pragma once

#include <QString>

#include <cstddef>
#include <string>

namespace vextrel {

// A trimmed password must have at least this many UTF-16 code units.
inline constexpr std::size_t kMinPasswordLength = 8;

// The UTF-8 form of a text typed or pasted into a screen. A QString may hold a lone surrogate
// (half of a pair, which encodes no character); it becomes U+FFFD, the replacement
// character, so the engines always receive valid UTF-8 and a lone surrogate counts as one
// UTF-16 unit, as it did on screen.
std::string screenTextToUtf8(const QString& text);

// screenTextToUtf8, then trimmed by the program's one trimming rule.
std::string trimmedScreenText(const QString& text);

// Whether a trimmed password is long enough, counted in UTF-16 code units.
bool passwordLongEnough(const std::string& trimmedPassword);

inline const QString kPasswordTooShort =
    QStringLiteral("Password cannot be right, min length is 8.");
inline const QString kPasswordsDiffer =
    QStringLiteral("Password and confirmation need to match for encryption.");

// The password checks both screens make, in their order: the trimmed password must be long
// enough and, for an encryption, equal the trimmed check field. On success `password` holds
// the trimmed password (the caller wipes it) and the result is empty; otherwise the result is
// the message to show and nothing of the password is left in `password`.
QString checkPassword(const QString& passwordField, const QString* checkField,
                      std::string& password);

} // namespace vextrel
