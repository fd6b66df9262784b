#pragma once

// Times one whole process, for the whole-run benchmarks (process_timer.cpp, ab_timer.cpp): the
// program is started with posix_spawn (a shell's fork of itself costs milliseconds on a virtual
// machine and belongs to no program) and timed from its spawn to its exit.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <vector>

extern char** environ;

namespace vextrel::bench {

// argv ends with a null pointer. Standard input comes from input, standard output goes nowhere,
// and so does standard error unless keepErrors. Milliseconds from the spawn to the exit, or a
// negative value if the program could not start or did not end with status 0.
inline double timeProcess(const std::vector<char*>& argv, const char* input,
                          bool keepErrors = false) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!keepErrors) {
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t child = 0;
    int status = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    const bool ended = rc == 0 && waitpid(child, &status, 0) == child;
    const auto t1 = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

} // namespace vextrel::bench
