#include "password_prompt.h"

#include "vextrel/process_protection.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <iterator>
#endif

namespace vextrel::cli {
namespace {

// A line break may follow the longest line: "\r\n".
constexpr std::size_t kLineCapacity = kMaxPasswordLineBytes + 2;

// One buffer, reserved once and locked, that never reallocates: no copy of a password is left
// anywhere else.
SecureBytes lockedLineBuffer(std::size_t capacity = kLineCapacity) {
    SecureBytes line;
    line.reserve(capacity);
    lockInMemory(line.data(), line.capacity());
    return line;
}

#ifdef _WIN32
int openForReading(const std::filesystem::path& path) {
    // The wide name: a narrow one would go through the ANSI code page.
    return _wopen(path.c_str(), _O_RDONLY | _O_BINARY);
}
long readSome(int fd, std::uint8_t* into, std::size_t count) {
    return _read(fd, into, static_cast<unsigned>(count));
}
std::uint64_t sizeOf(int fd) {
    struct _stat64 s {};
    return _fstat64(fd, &s) == 0 && s.st_size > 0 ? static_cast<std::uint64_t>(s.st_size) : 0;
}
void closeFile(int fd) {
    _close(fd);
}
#else
int openForReading(const std::filesystem::path& path) {
    return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}
long readSome(int fd, std::uint8_t* into, std::size_t count) {
    ssize_t got = 0;
    do {
        got = read(fd, into, count);
    } while (got < 0 && errno == EINTR);
    return static_cast<long>(got);
}
std::uint64_t sizeOf(int fd) {
    struct stat s {};
    return fstat(fd, &s) == 0 && s.st_size > 0 ? static_cast<std::uint64_t>(s.st_size) : 0;
}
void closeFile(int fd) {
    close(fd);
}
#endif

PasswordLine finishLine(SecureBytes line, bool complete) {
    if (!line.empty() && line[line.size() - 1] == '\n') {
        line.resize(line.size() - 1);
    }
    if (!line.empty() && line[line.size() - 1] == '\r') {
        line.resize(line.size() - 1);
    }
    if (!complete || line.size() > kMaxPasswordLineBytes) {
        return {PasswordLine::Status::TooLong, {}};
    }
    return {PasswordLine::Status::Read, std::move(line)};
}

#ifdef _WIN32

// The console's input mode outlives the process: a Ctrl+C at the prompt must not leave the
// console without echo. Set while the prompt waits; the handler restores it and lets the
// default handler end the process.
HANDLE promptInput = nullptr;
DWORD promptMode = 0;

BOOL WINAPI restoreEchoOnBreak(DWORD) {
    if (promptInput != nullptr) {
        SetConsoleMode(promptInput, promptMode);
    }
    return FALSE;
}

PasswordLine askConsolePassword(const std::string& prompt) {
    HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) {
        return {};
    }
    DWORD mode = 0;
    if (!GetConsoleMode(in, &mode)) {
        CloseHandle(in);
        return {};
    }
    promptInput = in;
    promptMode = mode;
    SetConsoleCtrlHandler(restoreEchoOnBreak, TRUE);
    SetConsoleMode(in, (mode & ~ENABLE_ECHO_INPUT) | ENABLE_LINE_INPUT);
    std::fputs(prompt.c_str(), stderr);
    // UTF-16 needs at most as many units as UTF-8 has bytes.
    SecureBytes wide;
    wide.reserve(kLineCapacity * sizeof(wchar_t));
    lockInMemory(wide.data(), wide.capacity());
    wchar_t buffer[256];
    DWORD got = 0;
    bool fits = true;
    while (ReadConsoleW(in, buffer, 256, &got, nullptr) && got > 0) {
        const std::size_t bytes = got * sizeof(wchar_t);
        if (wide.size() + bytes > wide.capacity()) {
            fits = false;
        } else {
            wide.append(reinterpret_cast<const std::uint8_t*>(buffer), bytes);
        }
        if (buffer[got - 1] == L'\n') {
            break;
        }
    }
    SecureZeroMemory(buffer, sizeof buffer);
    SetConsoleMode(in, mode);
    SetConsoleCtrlHandler(restoreEchoOnBreak, FALSE);
    promptInput = nullptr;
    CloseHandle(in);
    std::fputs("\n", stderr);
    if (!fits) {
        return {PasswordLine::Status::TooLong, {}};
    }
    const int wchars = static_cast<int>(wide.size() / sizeof(wchar_t));
    const auto* w = reinterpret_cast<const wchar_t*>(wide.data());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, w, wchars, nullptr, 0, nullptr, nullptr);
    if (bytes < 0 || static_cast<std::size_t>(bytes) > kLineCapacity) {
        return {PasswordLine::Status::TooLong, {}};
    }
    SecureBytes line = lockedLineBuffer();
    line.resize(static_cast<std::size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, w, wchars, reinterpret_cast<char*>(line.data()), bytes, nullptr,
                        nullptr);
    return finishLine(std::move(line), true);
}

#else

// Takes the next byte of a line; false when the line is already too long to take it.
bool take(SecureBytes& line, std::uint8_t byte) {
    if (line.size() == kLineCapacity) {
        return false;
    }
    line.push_back(byte);
    return true;
}

// The terminal's settings outlive the process: a signal that ends it at the prompt must not
// leave the terminal without echo. Written before the handlers are installed, read only by them.
int promptTerminal = -1;
termios promptSettings{};

// Ctrl-C, Ctrl-\, SIGTERM, and SIGHUP for a terminal closed under the prompt.
constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// Gives the terminal its settings back, then lets the signal end the process as it would have:
// its action is the default again from the handler's entry (SA_RESETHAND). Flushing drops a
// password typed in part, which the shell would otherwise read, with echo on.
void restoreTerminalAndEnd(int signalNumber) {
    tcsetattr(promptTerminal, TCSAFLUSH, &promptSettings);
    raise(signalNumber);
}

// Restores the terminal even when reading fails part-way, or a signal ends the process.
class EchoOff {
public:
    explicit EchoOff(int fd) : fd_(fd) {
        if (tcgetattr(fd_, &saved_) != 0) {
            return;
        }
        promptTerminal = fd_;
        promptSettings = saved_;
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            sigaction(kEndingSignals[i], nullptr, &previous_[i]);
            // A signal ignored when the program started (nohup) stays ignored.
            if (previous_[i].sa_handler == SIG_IGN) {
                continue;
            }
            // The other ending signals wait while one restores the terminal; this one is not
            // blocked, so that raising it ends the process at once.
            struct sigaction action {};
            action.sa_handler = restoreTerminalAndEnd;
            sigemptyset(&action.sa_mask);
            for (const int other : kEndingSignals) {
                if (other != kEndingSignals[i]) {
                    sigaddset(&action.sa_mask, other);
                }
            }
            action.sa_flags = SA_RESETHAND | SA_NODEFER;
            sigaction(kEndingSignals[i], &action, nullptr);
        }
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ICANON;
        active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
        if (!active_) {
            restoreSignals();
        }
    }
    ~EchoOff() {
        if (active_) {
            tcsetattr(fd_, TCSAFLUSH, &saved_);
            restoreSignals();
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    void restoreSignals() {
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            sigaction(kEndingSignals[i], &previous_[i], nullptr);
        }
    }

    int fd_;
    termios saved_{};
    struct sigaction previous_[std::size(kEndingSignals)]{};
    bool active_ = false;
};

#endif

} // namespace

#ifndef _WIN32
PasswordLine askPassword(const std::string& prompt) {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    SecureBytes line = lockedLineBuffer();
    bool fits = true;
    {
        // Echo goes off before the prompt shows: what is typed once it shows is never echoed.
        EchoOff quiet(fd);
        (void)!write(fd, prompt.data(), prompt.size());
        std::uint8_t c = 0;
        // A line too long is still read to its end, so that its rest does not stay behind
        // in the terminal's input.
        while (read(fd, &c, 1) == 1 && c != '\n') {
            fits = fits && take(line, c);
        }
        c = 0;
    }
    (void)!write(fd, "\n", 1);
    close(fd);
    return finishLine(std::move(line), fits);
}
#else
PasswordLine askPassword(const std::string& prompt) {
    return askConsolePassword(prompt);
}
#endif

PasswordLine readPasswordFile(const std::filesystem::path& path) {
    const int fd = openForReading(path);
    if (fd < 0) {
        return {};
    }
    // Read straight into the locked line, never through a stdio buffer that would keep a copy.
    // The file's size says how much room its line needs: a buffer that fits it locks a page or
    // two where the longest line's would lock seventeen (each one a fresh page to the system,
    // which on some virtual machines costs 10 us and more). A file that grew meanwhile moves
    // to the longest line's buffer, and the small one is wiped.
    SecureBytes line = lockedLineBuffer(
        static_cast<std::size_t>(std::min<std::uint64_t>(kLineCapacity, sizeOf(fd) + 2)));
    bool complete = false;
    bool failed = false;
    while (line.size() < kLineCapacity && !complete) {
        if (line.size() == line.capacity()) {
            SecureBytes longest = lockedLineBuffer();
            longest.append(line.span());
            line = std::move(longest);
        }
        const std::size_t start = line.size();
        line.resize(line.capacity());
        const long got = readSome(fd, line.data() + start, line.capacity() - start);
        line.resize(start + (got > 0 ? static_cast<std::size_t>(got) : 0));
        if (got < 0) {
            failed = true;
            break;
        }
        if (got == 0) {
            complete = true; // the file ends: its last line needs no line break
            break;
        }
        const auto* end = static_cast<const std::uint8_t*>(
            std::memchr(line.data() + start, '\n', static_cast<std::size_t>(got)));
        if (end != nullptr) {
            line.resize(static_cast<std::size_t>(end - line.data()) + 1);
            complete = true;
        }
    }
    closeFile(fd);
    if (failed) {
        return {};
    }
    return finishLine(std::move(line), complete);
}

} // namespace vextrel::cli
