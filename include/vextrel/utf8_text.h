#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vextrel {

// Texts are UTF-8 throughout the program. Decoding is strict: overlong forms, surrogates
// (U+D800..U+DFFF), values above U+10FFFF and truncated sequences are errors, never replaced.

bool isValidUtf8(std::string_view text) noexcept;
bool isAscii(std::string_view text) noexcept;

// The one trimming rule of the program, shared by the engines and every front: leading and
// trailing characters of the Unicode White_Space property and U+FEFF are removed (U+0009..
// U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F,
// U+3000, U+FEFF). Bytes that do not form valid UTF-8 are never white space, so they stop
// the trimming where they stand.
std::string_view trimmedView(std::string_view text) noexcept;
std::string trimWhiteSpace(std::string_view text);

// Length in UTF-16 code units, the unit in which the screens count what a user typed (a
// character above U+FFFF counts 2). text must be valid UTF-8.
std::size_t utf16Length(std::string_view text) noexcept;

// Characters as the text decryptor counts them: one per code point, and one per byte that
// does not begin a valid sequence, so that any byte string has a well-defined length and
// split points.
std::size_t countCharacters(std::string_view text) noexcept;
// Byte offset where character number `index` begins (text.size() when index is the count).
// index must not exceed countCharacters(text).
std::size_t characterOffset(std::string_view text, std::size_t index) noexcept;

} // namespace vextrel
