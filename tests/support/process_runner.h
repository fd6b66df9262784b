/*
 * Starts a program, feeds it the input, gathers both output streams until their writers are gone,
 * then waits for its exit status. The Windows branch builds one quoted command line and uses a
 * helper thread each for input and error output while the calling thread reads standard output;
 * the POSIX branch forks and serves the three pipes from one poll loop. Both depend on each side
 * closing the pipe ends it does not use, because a reader sees the end of a stream only once every
 * copy of the write end is closed.
 */
#pragma once

// Runs a program with its standard streams on pipes, as a user's shell would, and collects
// what it writes. Arguments and paths are UTF-8 on both systems.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <thread>
#else
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <string>
#include <vector>

namespace vextrel::test {

// exitStatus also stays -1 when the pipes, or on Windows the process, could not be created. On
// POSIX a program that could not be executed shows as 127.
struct ProcessResult {
    int exitStatus = -1; // -1 when the process did not exit normally (a crash)
    std::string out;
    std::string err;
};

#ifdef _WIN32

inline std::wstring widened(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    // The first call only counts the UTF-16 units and the second fills the buffer. Because the
    // size is passed explicitly, no terminator is included.
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), units);
    return wide;
}

// One argument as the C runtime's parser (and CommandLineToArgvW) reads it back: quoted when
// it holds white space or a quote, with the backslashes before a quote doubled.
inline std::wstring quotedArgument(const std::wstring& argument) {
    // An empty argument is quoted too, since otherwise it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only in front of a quote. One backslash and a quote become three
        // backslashes and a quote (2 * 1 + 1), while a backslash before a letter stays single.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    // Trailing backslashes are doubled, or the last one would escape the closing quote.
    quoted.append(2 * backslashes, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

// Takes everything from a pipe until its writer is gone.
inline void drain(HANDLE pipe, std::string& into) {
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        into.append(buffer, got);
    }
}

// CreateProcessW with the three standard streams on pipes and no console, so that a prompt
// fails cleanly rather than wait for a person. extraEnv entries are NAME=value.
inline ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input,
                                const std::vector<std::string>& extraEnv = {}) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr,
           errRead = nullptr, errWrite = nullptr;
    if (!CreatePipe(&inRead, &inWrite, &inheritable, 0) ||
        !CreatePipe(&outRead, &outWrite, &inheritable, 0) ||
        !CreatePipe(&errRead, &errWrite, &inheritable, 0)) {
        return {};
    }
    // The child must not inherit the parent's ends: holding a copy of inWrite, it would never see
    // the end of its own input.
    for (HANDLE parentEnd : {inWrite, outRead, errRead}) {
        SetHandleInformation(parentEnd, HANDLE_FLAG_INHERIT, 0);
    }
    std::wstring commandLine;
    for (const std::string& a : argv) {
        commandLine += (commandLine.empty() ? L"" : L" ") + quotedArgument(widened(a));
    }
    // Left empty, this makes CreateProcessW hand down the parent's environment. Otherwise the
    // block must carry the parent's entries as well, each null-terminated, with one more null at
    // the end.
    std::wstring environment;
    if (!extraEnv.empty()) {
        if (wchar_t* block = GetEnvironmentStringsW()) {
            for (const wchar_t* p = block; *p != L'\0'; p += wcslen(p) + 1) {
                environment.append(p).push_back(L'\0');
            }
            FreeEnvironmentStringsW(block);
        }
        for (const std::string& e : extraEnv) {
            environment.append(widened(e)).push_back(L'\0');
        }
        environment.push_back(L'\0');
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    const DWORD flags = DETACHED_PROCESS | (environment.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT);
    const BOOL started = CreateProcessW(
        widened(argv[0]).c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
        environment.empty() ? nullptr : environment.data(), nullptr, &startup, &process);
    // The parent's copies must go before draining, or the reads would wait forever on a pipe the
    // parent itself holds open.
    for (HANDLE childEnd : {inRead, outWrite, errWrite}) {
        CloseHandle(childEnd);
    }
    ProcessResult result;
    if (!started) {
        for (HANDLE parentEnd : {inWrite, outRead, errRead}) {
            CloseHandle(parentEnd);
        }
        return result;
    }
    // Input has its own thread because WriteFile blocks on a full pipe, and the child may be
    // blocked on its output meanwhile. A failed write means the child stopped reading, which is no
    // error here.
    std::thread feeder([&] {
        for (std::size_t written = 0; written < input.size();) {
            DWORD done = 0;
            const auto ask =
                static_cast<DWORD>(std::min<std::size_t>(input.size() - written, 65536));
            if (!WriteFile(inWrite, input.data() + written, ask, &done, nullptr) || done == 0) {
                break;
            }
            written += done;
        }
        CloseHandle(inWrite);
    });
    std::thread errors([&] { drain(errRead, result.err); });
    drain(outRead, result.out);
    // Both threads use locals of this function, so they must finish before it returns.
    errors.join();
    feeder.join();
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    // An exception code (0xC0000005 and its kind) is a crash, not a status the program chose.
    result.exitStatus = code >= 0xC0000000u ? -1 : static_cast<int>(code);
    for (HANDLE h : {process.hProcess, process.hThread, outRead, errRead}) {
        CloseHandle(h);
    }
    return result;
}

#else

inline ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input,
                                const std::vector<std::string>& extraEnv = {}) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
            close(fd);
        }
        // No controlling terminal: a prompt must fail cleanly rather than wait for a person.
        setsid();
        // putenv keeps the pointer instead of copying, which works because extraEnv outlives the
        // execv call.
        for (const std::string& e : extraEnv) {
            putenv(const_cast<char*>(e.c_str()));
        }
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only if execv failed. _exit skips the exit handlers and buffered output
        // inherited from the parent.
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // With the signal ignored, writing to a child that has closed its input returns -1 instead of
    // killing the test process.
    signal(SIGPIPE, SIG_IGN);

    ProcessResult result;
    std::size_t written = 0;
    bool inOpen = true;
    if (input.empty()) {
        close(in[1]);
        inOpen = false;
    }
    int openOutputs = 2;
    while (openOutputs > 0) {
        // poll skips negative descriptors, so a finished stream keeps its slot and indexes 0 and 1
        // stay fixed.
        std::vector<pollfd> fds = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        if (inOpen) {
            fds.push_back({in[1], POLLOUT, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
            break;
        }
        for (std::size_t i = 0; i < 2; ++i) {
            // A hang-up can arrive with data still queued, so reading goes on until read returns
            // 0.
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
                char buffer[65536];
                const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
                } else {
                    close(i == 0 ? out[0] : err[0]);
                    (i == 0 ? out[0] : err[0]) = -1;
                    --openOutputs;
                }
            }
        }
        if (inOpen && fds.size() > 2 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(in[1], input.data() + written, input.size() - written);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
            }
            if (n <= 0 || written == input.size()) {
                close(in[1]);
                inOpen = false;
            }
        }
        if (out[0] < 0 && err[0] < 0) {
            break;
        }
    }
    // The child may close its outputs before taking all the input. Closing here lets it see the
    // end of input before waitpid blocks.
    if (inOpen) {
        close(in[1]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

#endif

} // namespace vextrel::test
