/*
 * Carries UTF-8 text to the standard streams, with a Windows half and a plain half chosen at
 * compile time. On Windows each write first asks whether the stream is a console: if so, the text
 * is converted to UTF-16 and goes through the console API. Otherwise, and on other systems, the
 * bytes go through stdio.
 */
#include "console_text.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#endif

namespace vextrel::cli {

#ifdef _WIN32

namespace {

std::wstring wideFromUtf8(std::string_view text) {
    // The conversion call treats a length of zero as an error, so empty text never reaches it.
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(units, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), units);
    return wide;
}

// The console behind a standard stream, or nullptr when the stream is a file or a pipe.
HANDLE consoleOf(std::FILE* stream) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
        return nullptr;
    }
    return handle;
}

} // namespace

std::string utf8FromWide(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(std::max(bytes, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), bytes, nullptr, nullptr);
    return text;
}

void useBinaryStandardStreams() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void writeText(std::FILE* stream, std::string_view text) {
    HANDLE console = consoleOf(stream);
    if (console == nullptr) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    // WriteConsoleW bypasses stdio, so text still buffered there has to go out first to keep the
    // order.
    std::fflush(stream);
    const std::wstring wide = wideFromUtf8(text);
    constexpr std::size_t kPiece = 8192;
    for (std::size_t done = 0; done < wide.size();) {
        // 20000 units go out as 8192, 8192 and 3616. The loop advances by what was really written,
        // and a write of zero units ends it instead of repeating forever.
        const auto ask = static_cast<DWORD>(std::min(kPiece, wide.size() - done));
        DWORD written = 0;
        if (!WriteConsoleW(console, wide.data() + done, ask, &written, nullptr) || written == 0) {
            return;
        }
        done += written;
    }
}

#else

void useBinaryStandardStreams() {}

void writeText(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

#endif

} // namespace vextrel::cli
