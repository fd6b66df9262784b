#include "progress_line.h"

#include "line_escaping.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <io.h>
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

} // namespace

bool ProgressLine::stderrIsTerminal() {
    return isatty(fileno(stderr)) != 0;
}

void ProgressLine::show(const FileProgress& p) {
    const int percent = p.bytesTotal == 0
                            ? 100
                            : static_cast<int>(100.0 * static_cast<double>(p.bytesDone) /
                                               static_cast<double>(p.bytesTotal));
    std::string name = escapeForLine(p.fileName);
    if (name.size() > 40) {
        name = "..." + escapedTail(p.fileName, 37);
    }
    std::fprintf(stderr, "\r\033[K%3d%%  %s of %s  file %zu of %zu  %s", percent,
                 megabytes(p.bytesDone).c_str(), megabytes(p.bytesTotal).c_str(), p.fileIndex + 1,
                 p.fileCount, name.c_str());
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
