#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace vextrel {

// The UTF-8 form of a text typed or pasted into a screen. A QString may hold a lone surrogate
// (half of a pair, which encodes no character); it becomes U+FFFD, the replacement
// character, so the engines always receive valid UTF-8 and a lone surrogate counts as one
// UTF-16 unit, as it did on screen.
std::string screenTextToUtf8(const QString& text);

// screenTextToUtf8, then trimmed by the program's one trimming rule.
std::string trimmedScreenText(const QString& text);

// Whether nothing is left of the text once trimmed. Looks only as far as the first character
// that stays, so a text of millions of characters costs no more than a short one.
bool isBlankScreenText(const QString& text);

// A text of the core (a message, a result line) as the screens show it.
QString fromCore(std::string_view text);

// The password rule of the core (password_rule.h) applied to the screen's fields. On success
// `password` holds the trimmed password (the caller wipes it) and the result is empty; otherwise
// the result is the message to show and nothing of the password is left in `password`.
QString checkPassword(const QString& passwordField, const QString* checkField,
                      std::string& password);

} // namespace vextrel
