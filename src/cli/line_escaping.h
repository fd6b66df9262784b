#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vextrel::cli {

// How vextrel-cli writes text that comes from outside (paths, option values) into its plain
// output, its --progress line and its messages, so that every result stays one line and no
// byte reaches a terminal as a command:
//  - each byte of a control character (U+0000..U+001F, U+007F, U+0080..U+009F) and each byte
//    that is not part of valid UTF-8 is written as "\x" and two upper-case hex digits: a line
//    break shows as \x0A, a carriage return as \x0D, an escape as \x1B;
//  - a backslash is written as two, so that every "\" of the output begins an escape, except
//    on Windows, where "\" is the path separator every result line uses and no file name can
//    hold one;
//  - every other character is written as it is.
// A line can therefore only begin with "*" when its file failed, and unescaping gives back
// the exact bytes.
std::string escapeForLine(std::string_view text);

// The escaped form of the longest tail of text that fits in maxBytes; never cut inside an
// escape or a character.
std::string escapedTail(std::string_view text, std::size_t maxBytes);

// The length of the valid UTF-8 sequence that begins at pos, or 0 when the byte there does
// not begin one.
std::size_t utf8SequenceAt(std::string_view text, std::size_t pos) noexcept;

} // namespace vextrel::cli
