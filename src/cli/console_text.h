#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vextrel::cli {

// Text crosses the process boundary as UTF-8 on every system. On Windows the command line
// arrives wide (UTF-16) and a console shows UTF-16, whatever the ANSI and OEM code pages are.

#ifdef _WIN32
// The UTF-8 form of a wide command-line argument (unpaired surrogates become U+FFFD).
std::string utf8FromWide(std::wstring_view wide);
#endif

// Standard streams without any line-ending translation: every line vextrel-cli writes ends
// with a single "\n" (Windows' text mode would make it "\r\n" on some streams only).
void useBinaryStandardStreams();

// Writes UTF-8 text to stdout or stderr. On a Windows console it is written as UTF-16 so that
// any name shows as it is; to a file or a pipe (and everywhere on other systems) the UTF-8
// bytes go out unchanged.
void writeText(std::FILE* stream, std::string_view text);

} // namespace vextrel::cli
