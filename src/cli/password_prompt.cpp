#include "password_prompt.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace vextrel::cli {
namespace {

void dropLineBreak(SecureBytes& line) {
    if (!line.empty() && line[line.size() - 1] == '\n') {
        line.resize(line.size() - 1);
    }
    if (!line.empty() && line[line.size() - 1] == '\r') {
        line.resize(line.size() - 1);
    }
}

#ifdef _WIN32

std::optional<SecureBytes> askConsolePassword(const std::string& prompt) {
    HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    DWORD mode = 0;
    GetConsoleMode(in, &mode);
    SetConsoleMode(in, (mode & ~ENABLE_ECHO_INPUT) | ENABLE_LINE_INPUT);
    std::fputs(prompt.c_str(), stderr);
    SecureBytes line;
    wchar_t buffer[256];
    DWORD got = 0;
    SecureBytes wide;
    while (ReadConsoleW(in, buffer, 256, &got, nullptr) && got > 0) {
        wide.append(reinterpret_cast<const std::uint8_t*>(buffer), got * sizeof(wchar_t));
        if (buffer[got - 1] == L'\n') {
            break;
        }
    }
    SecureZeroMemory(buffer, sizeof buffer);
    SetConsoleMode(in, mode);
    CloseHandle(in);
    std::fputs("\n", stderr);
    const int wchars = static_cast<int>(wide.size() / sizeof(wchar_t));
    const auto* w = reinterpret_cast<const wchar_t*>(wide.data());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, w, wchars, nullptr, 0, nullptr, nullptr);
    line.resize(static_cast<std::size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, w, wchars, reinterpret_cast<char*>(line.data()), bytes, nullptr,
                        nullptr);
    dropLineBreak(line);
    return line;
}

#else

// Restores the terminal even when reading fails part-way.
class EchoOff {
public:
    explicit EchoOff(int fd) : fd_(fd) {
        if (tcgetattr(fd_, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            quiet.c_lflag |= ICANON;
            active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff() {
        if (active_) {
            tcsetattr(fd_, TCSAFLUSH, &saved_);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

#endif

} // namespace

#ifndef _WIN32
std::optional<SecureBytes> askPassword(const std::string& prompt) {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    SecureBytes line;
    {
        (void)!write(fd, prompt.data(), prompt.size());
        EchoOff quiet(fd);
        std::uint8_t c = 0;
        while (read(fd, &c, 1) == 1 && c != '\n') {
            line.push_back(c);
        }
        c = 0;
    }
    (void)!write(fd, "\n", 1);
    close(fd);
    dropLineBreak(line);
    return line;
}
#else
std::optional<SecureBytes> askPassword(const std::string& prompt) {
    return askConsolePassword(prompt);
}
#endif

std::optional<SecureBytes> readPasswordFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    SecureBytes line;
    char c = 0;
    while (in.get(c) && c != '\n') {
        line.push_back(static_cast<std::uint8_t>(c));
    }
    if (in.bad()) {
        return std::nullopt;
    }
    c = 0;
    dropLineBreak(line);
    return line;
}

} // namespace vextrel::cli
