// The password prompt on a real terminal: whatever ends the program while it waits there, the
// terminal gets its echo back, and nothing typed at the prompt is left for the shell to read.
#include "cli_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace vextrel::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kPrompt = "Password or passphrase: ";

struct PromptEnding {
    const char* name;
    std::string typed;        // keys typed at the prompt first
    std::vector<int> signals; // then sent with kill, in this order
    int ignoredAtStart;       // a signal the program is started with ignored (as by nohup), or 0
    int endsBy;               // the signal that ends the program
};

void PrintTo(const PromptEnding& ending, std::ostream* os) {
    *os << ending.name;
}

// A file descriptor closed when the test leaves, however it leaves.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int* out() { return &fd_; }
    int get() const { return fd_; }

private:
    int fd_;
};

// The program under test, killed and reaped if the test leaves before it ended.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t pid() const { return pid_; }
    // The wait status once the program has ended, or nothing yet.
    std::optional<int> ended() {
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return status;
        }
        return std::nullopt;
    }

private:
    pid_t pid_;
};

class CliPrompt : public CliTest, public ::testing::WithParamInterface<PromptEnding> {
protected:
    // Starts encrypt-text in a session of its own whose controlling terminal is the
    // pseudo-terminal's slave side; the text comes from a file, as it would through a pipe.
    pid_t startOn(int master, int slave, int ignoredAtStart) {
        const std::string text = write("text.txt", "some text").string();
        std::vector<std::string> args = {VEXTREL_CLI_PATH, "encrypt-text"};
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            close(master);
            if (login_tty(slave) != 0) {
                _exit(126);
            }
            const int in = open(text.c_str(), O_RDONLY);
            const int null = open("/dev/null", O_WRONLY);
            if (in < 0 || null < 0 || dup2(in, 0) < 0 || dup2(null, 1) < 0) {
                _exit(126);
            }
            if (ignoredAtStart != 0) {
                signal(ignoredAtStart, SIG_IGN);
            }
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }
};

TEST_P(CliPrompt, EndingAtThePromptGivesTheTerminalItsEchoBack) {
    const PromptEnding& c = GetParam();
    Descriptor master;
    Descriptor slave;
    ASSERT_EQ(openpty(master.out(), slave.out(), nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(tcgetattr(slave.get(), &before), 0);
    ASSERT_NE(before.c_lflag & ECHO, 0u);
    Child child(startOn(master.get(), slave.get(), c.ignoredAtStart));
    ASSERT_GT(child.pid(), 0);

    // The prompt shows once echo is off; the program ending first is a failure at once.
    std::string shown;
    const auto deadline = Clock::now() + std::chrono::minutes(1);
    while (shown.find(kPrompt) == std::string::npos) {
        ASSERT_FALSE(child.ended()) << "ended before its prompt: " << shown;
        ASSERT_LT(Clock::now(), deadline) << "no prompt within a minute: " << shown;
        pollfd p{master.get(), POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buffer[256];
            const ssize_t n = ::read(master.get(), buffer, sizeof buffer);
            ASSERT_GT(n, 0);
            shown.append(buffer, static_cast<std::size_t>(n));
        }
    }
    termios during{};
    ASSERT_EQ(tcgetattr(slave.get(), &during), 0);
    ASSERT_EQ(during.c_lflag & ECHO, 0u) << "echo is on at the prompt";

    if (!c.typed.empty()) {
        ASSERT_EQ(::write(master.get(), c.typed.data(), c.typed.size()),
                  static_cast<ssize_t>(c.typed.size()));
    }
    for (const int signalNumber : c.signals) {
        kill(child.pid(), signalNumber);
    }
    const auto endDeadline = Clock::now() + std::chrono::minutes(1);
    std::optional<int> status;
    while (!(status = child.ended())) {
        ASSERT_LT(Clock::now(), endDeadline) << "still running a minute after the signal";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(WIFSIGNALED(*status)) << "exit status " << WEXITSTATUS(*status);
    EXPECT_EQ(WTERMSIG(*status), c.endsBy);

    termios after{};
    ASSERT_EQ(tcgetattr(slave.get(), &after), 0);
    EXPECT_NE(after.c_lflag & ECHO, 0u);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    // A line ended now holds nothing typed at the prompt.
    ASSERT_EQ(::write(master.get(), "\n", 1), 1);
    pollfd p{slave.get(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 60'000), 1);
    char line[256];
    const ssize_t n = ::read(slave.get(), line, sizeof line);
    EXPECT_EQ(std::string(line, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Endings, CliPrompt,
    ::testing::Values(
        PromptEnding{"ctrl_c", "\x03", {}, 0, SIGINT},
        PromptEnding{"ctrl_backslash", "\x1c", {}, 0, SIGQUIT},
        PromptEnding{"sigint", "", {SIGINT}, 0, SIGINT},
        PromptEnding{"sigterm", "", {SIGTERM}, 0, SIGTERM},
        PromptEnding{"sighup", "", {SIGHUP}, 0, SIGHUP},
        // Typed through the terminal, so the keys arrive before the Ctrl-C, in order (a signal
        // sent from outside could overtake keys still on their way).
        PromptEnding{"ctrl_c_after_half_a_password", "half a pass\x03", {}, 0, SIGINT},
        // Under nohup the hang-up is not what ends it: the SIGTERM after it is.
        PromptEnding{"sighup_ignored_then_sigterm", "", {SIGHUP, SIGTERM}, SIGHUP, SIGTERM}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace vextrel::test
