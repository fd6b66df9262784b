// vextrel-cli keeps its password hash and texts out of crash dumps: from its start the
// process is not dumpable and may write no core file.
#include "cli_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vextrel {
namespace {

namespace fs = std::filesystem;
using test::CliTest;

constexpr uid_t kNobody = 65534;

// The soft and hard core-file limits /proc shows for a process.
std::string coreLimits(pid_t pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    for (std::string line; std::getline(limits, line);) {
        if (line.starts_with("Max core file size")) {
            std::istringstream fields(line.substr(18));
            std::string soft, hard;
            fields >> soft >> hard;
            return soft + " " + hard;
        }
    }
    return "not found";
}

TEST_F(CliTest, TheProcessIsNotDumpableAndMayWriteNoCore) {
    // The CLI waits on a FIFO for its password: when the FIFO has a reader, the CLI has
    // started and is holding still.
    const fs::path fifo = dir_ / "password.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const fs::path text = write("text.txt", "a text to keep out of any dump");
    const fs::path printed = dir_ / "printed.txt";
    // /proc/PID/status shows a process that is not dumpable as owned by root, which only tells when
    // the process runs as someone else: as root, the CLI runs as nobody.
    const bool asRoot = geteuid() == 0;
    fs::path program = VEXTREL_CLI_PATH;
    if (asRoot) {
        // The test folder is the owner's alone; nobody needs to pass through it to the FIFO.
        fs::permissions(dir_, fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add);
        // The checkout may lie where only root may enter (/root is 0700): nobody runs a copy
        // of the program from the test folder.
        program = dir_ / "vextrel-cli";
        fs::copy_file(VEXTREL_CLI_PATH, program);
        fs::permissions(program, fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(text.c_str(), O_RDONLY);
        const int out = open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        // Core files allowed as far as this process may allow them: the CLI must take that
        // back itself.
        rlimit core{};
        getrlimit(RLIMIT_CORE, &core);
        core.rlim_cur = core.rlim_max;
        if (asRoot) {
            core = {RLIM_INFINITY, RLIM_INFINITY};
        }
        setrlimit(RLIMIT_CORE, &core);
        if (asRoot &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            _exit(126);
        }
        execl(program.c_str(), program.c_str(), "encrypt-text", "--password-file", fifo.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);

    int writer = -1;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while ((writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
        ASSERT_EQ(errno, ENXIO);
        ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0)
            << "ended before reading its password: " << read(printed);
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    struct stat proc {};
    const std::string statusFile = "/proc/" + std::to_string(pid) + "/status";
    ASSERT_EQ(stat(statusFile.c_str(), &proc), 0);
    EXPECT_EQ(proc.st_uid, 0u) << "the process is dumpable";
    EXPECT_EQ(coreLimits(pid), "0 0");

    const std::string line = std::string(test::kPassword) + "\n";
    EXPECT_EQ(::write(writer, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    close(writer);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << read(printed);
}

} // namespace
} // namespace vextrel
