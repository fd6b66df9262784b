#pragma once

// Runs a program with its standard streams on pipes, as a user's shell would, and collects
// what it writes. POSIX only: the tests that drive real executables run on Linux.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace vextrel::test {

struct ProcessResult {
    int exitStatus = -1; // -1 when the process did not exit normally (a crash)
    std::string out;
    std::string err;
};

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
        for (const std::string& e : extraEnv) {
            putenv(const_cast<char*>(e.c_str()));
        }
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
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
        std::vector<pollfd> fds = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        if (inOpen) {
            fds.push_back({in[1], POLLOUT, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
            break;
        }
        for (std::size_t i = 0; i < 2; ++i) {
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
    if (inOpen) {
        close(in[1]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace vextrel::test
