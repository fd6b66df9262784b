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

} // namespace vextrel
