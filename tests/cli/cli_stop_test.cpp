// A file batch that is stopped from outside: killed outright, or asked to stop with Ctrl-C,
// SIGTERM or SIGHUP (its terminal closed).
#include "cli_fixture.h"
#include "vextrel/messages.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace vextrel::test {
namespace {

// Long enough that a run is still writing it when the signal comes; sparse, so it costs no disk.
constexpr std::uintmax_t kBigInput = 300'000'000;

class CliStop : public CliTest, public ::testing::WithParamInterface<int> {
protected:
    // Starts an encryption of inputs into out, its standard output going to a file; with a
    // signal it starts ignoring, as nohup starts a program.
    pid_t start(const std::vector<fs::path>& inputs, const fs::path& out, int ignoredAtStart = 0) {
        std::vector<std::string> args = {
            VEXTREL_CLI_PATH, "encrypt-files",   "--to",
            out.string(),     "--password-file", passwordFile_.string()};
        for (const fs::path& input : inputs) {
            args.push_back(input.string());
        }
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = ::open((dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            if (ignoredAtStart != 0) {
                signal(ignoredAtStart, SIG_IGN);
            }
            std::vector<char*> argv;
            for (std::string& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }
    // Waits (a minute at most) until the unfinished output of big.bin holds bytes.
    static bool unfinishedOutputHoldsBytes(const fs::path& folder) {
        const fs::path unfinished = folder / ".big.bin.vextrel.vextrel-partial";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < deadline) {
            std::error_code ec;
            if (fs::file_size(unfinished, ec) > 0 && !ec) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    static std::vector<std::string> namesIn(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Killed mid-file, the run leaves only its marked temporary file: nothing under the final name,
// so the same command run again writes the file.
TEST_F(CliStop, KilledMidFileLeavesNoFinalNameAndTheRetryWorks) {
    const fs::path out = dir_ / "out";
    fs::create_directory(out);
    const fs::path big = write("big.bin", "");
    fs::resize_file(big, kBigInput);
    const pid_t pid = start({big}, out);
    ASSERT_TRUE(unfinishedOutputHoldsBytes(out));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
    EXPECT_EQ(namesIn(out), std::vector<std::string>{".big.bin.vextrel.vextrel-partial"});

    const ProcessResult retry = cli({"encrypt-files", "--to", out.string(), "--password-file",
                                     passwordFile_.string(), big.string()});
    EXPECT_EQ(retry.exitStatus, 0) << retry.out << retry.err;
    EXPECT_EQ(retry.out, "Success: " + big.string() + " encrypted and written to " +
                             (out / "big.bin.vextrel").string() + ".\n");
    EXPECT_EQ(namesIn(out),
              (std::vector<std::string>{".big.bin.vextrel.vextrel-partial", "big.bin.vextrel"}));
    const ProcessResult verified = cli({"verify-files", "--password-file", passwordFile_.string(),
                                        (out / "big.bin.vextrel").string()});
    EXPECT_EQ(verified.exitStatus, 0) << verified.out;
}

// Ctrl-C, SIGTERM or SIGHUP mid-file: the file already written stays, the one under way is
// removed, and it and every later input get their line; the run ends with status 1.
TEST_P(CliStop, ASignalMidFileStopsTheBatchAndReportsIt) {
    const fs::path out = dir_ / "out";
    fs::create_directory(out);
    const fs::path first = write("first.txt", "written before the signal");
    const fs::path big = write("big.bin", "");
    fs::resize_file(big, kBigInput);
    const fs::path last = write("last.txt", "never started");
    const pid_t pid = start({first, big, last}, out);
    ASSERT_TRUE(unfinishedOutputHoldsBytes(out));
    kill(pid, GetParam());
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(read(dir_ / "stdout"), "Success: " + first.string() + " encrypted and written to " +
                                         (out / "first.txt.vextrel").string() + ".\n" +
                                         std::string(kCancelledLead) + big.string() +
                                         std::string(kUnfinishedOutputRemoved) + "\n" +
                                         std::string(kCancelledLead) + last.string() + "\n");
    EXPECT_EQ(namesIn(out), std::vector<std::string>{"first.txt.vextrel"});
}

INSTANTIATE_TEST_SUITE_P(Signals, CliStop, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& p) {
                             return std::string(p.param == SIGINT    ? "sigint"
                                                : p.param == SIGTERM ? "sigterm"
                                                                     : "sighup");
                         });

// Started under nohup, a batch goes on when its terminal closes: every file is written.
TEST_F(CliStop, AHangUpTheRunWasStartedToIgnoreDoesNotStopIt) {
    const fs::path out = dir_ / "out";
    fs::create_directory(out);
    const fs::path big = write("big.bin", "");
    fs::resize_file(big, kBigInput);
    const fs::path last = write("last.txt", "written after the hang-up");
    const pid_t pid = start({big, last}, out, SIGHUP);
    ASSERT_TRUE(unfinishedOutputHoldsBytes(out));
    kill(pid, SIGHUP);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << read(dir_ / "stdout");
    EXPECT_EQ(namesIn(out), (std::vector<std::string>{"big.bin.vextrel", "last.txt.vextrel"}));
}

} // namespace
} // namespace vextrel::test
