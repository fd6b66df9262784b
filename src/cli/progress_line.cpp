/*
 * Draws a progress line on standard error and erases it at the end. Each show() returns to the
 * start of the line, clears it and writes the new state, without a line break. The drawn_ flag
 * links the calls: the first show() prepares the console, and finish() erases only if something
 * was drawn.
 */
#include "progress_line.h"

#include "console_text.h"
#include "line_escaping.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace vextrel::cli {
namespace {

std::string megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

// The console draws "\033[K" (erase to the end of the line) only with its terminal sequences
// on; without them it would print the escape as text.
void useTerminalSequences() {
#ifdef _WIN32
    const auto console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr)));
    DWORD mode = 0;
    if (console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode)) {
        SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
#endif
}

} // namespace

bool ProgressLine::stderrIsTerminal() {
    return isatty(fileno(stderr)) != 0;
}

void ProgressLine::show(const FileProgress& p) {
    // An empty total counts as complete, which also avoids dividing by zero.
    const int percent = p.bytesTotal == 0
                            ? 100
                            : static_cast<int>(100.0 * static_cast<double>(p.bytesDone) /
                                               static_cast<double>(p.bytesTotal));
    std::string name = escapeForLine(p.fileName);
    // The limit applies to the escaped form: "..." and a tail of at most 37 bytes make 40. The
    // tail is cut from the raw name, so no escape is split.
    if (name.size() > 40) {
        name = "..." + escapedTail(p.fileName, 37);
    }
    if (!drawn_) {
        useTerminalSequences();
    }
    char counts[160];
    std::snprintf(counts, sizeof counts, "\r\033[K%3d%%  %s of %s  file %zu of %zu  ", percent,
                  megabytes(p.bytesDone).c_str(), megabytes(p.bytesTotal).c_str(), p.fileIndex + 1,
                  p.fileCount);
    // The name may hold non-ASCII characters, which writeText shows correctly on a Windows
    // console.
    writeText(stderr, counts + name);
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressLine::finish() {
    if (drawn_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
}

} // namespace vextrel::cli
