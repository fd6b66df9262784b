// What vextrel-cli prints about hostile file names: one line per input whatever a name holds,
// nothing a terminal would take as a command, and JSON that is always valid UTF-8.
#include "cli_fixture.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vextrel {
namespace {

namespace fs = std::filesystem;
using test::CliTest;
using test::ProcessResult;

struct NameCase {
    std::string name;
    std::string shown; // in plain output
    std::string json;  // inside a JSON string
};

// Names a file system accepts, each with the forms the documentation promises.
const std::vector<NameCase>& hostileNames() {
    static const std::vector<NameCase> cases = {
        {"a\n*Decrypt process failed, b", "a\\x0A*Decrypt process failed, b",
         "a\\n*Decrypt process failed, b"},
        {"esc\x1b[31mred\x1b]0;title\x07", "esc\\x1B[31mred\\x1B]0;title\\x07",
         "esc\\u001b[31mred\\u001b]0;title\\u0007"},
        {"cr\rtab\tdel\x7f", "cr\\x0Dtab\\x09del\\x7F", "cr\\rtab\\tdel\\u007f"},
        {"c1 csi \xc2\x9b"
         "2J",
         "c1 csi \\xC2\\x9B2J", "c1 csi \\u009b2J"},
        {"not utf-8 \xff\xc3(", "not utf-8 \\xFF\\xC3(", "not utf-8 \\ufffd\\ufffd("},
        {"back\\slash \\x0A", "back\\\\slash \\\\x0A", "back\\\\slash \\\\x0A"},
        {"quote \" and Gr\xc3\xbc\xc3\x9f"
         "e \xe4\xb8\x96",
         "quote \" and Grüße 世", "quote \\\" and Grüße 世"},
    };
    return cases;
}

class CliNames : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
#ifdef _WIN32
        GTEST_SKIP() << "Windows file names cannot hold control characters, \"\\\", a quote "
                        "or bytes that are not UTF-8; WindowsNames covers the names it can hold";
#endif
        fs::create_directories(dir_ / "in");
        fs::create_directories(dir_ / "out");
        for (const NameCase& c : hostileNames()) {
            inputs_.push_back(write("in/" + c.name, "content of " + c.name));
        }
    }
    std::vector<std::string> encryptArgs(std::vector<std::string> options) const {
        options.insert(options.begin(), {"encrypt-files", "--to", (dir_ / "out").string(),
                                         "--password-file", passwordFile_.string()});
        for (const fs::path& input : inputs_) {
            options.push_back(input.string());
        }
        return options;
    }

    std::vector<fs::path> inputs_;
};

TEST_F(CliNames, PlainOutputGivesOneEscapedLinePerInput) {
    // A missing file among them: its line, and only its line, begins with "*".
    const fs::path missing = dir_ / "in" / "gone\n*";
    std::vector<std::string> args = encryptArgs({});
    args.push_back(missing.string());
    const ProcessResult r = cli(args);
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    const std::vector<std::string> lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), hostileNames().size() + 1) << r.out;
    const std::string in = (dir_ / "in").string() + "/";
    const std::string out = (dir_ / "out").string() + "/";
    for (std::size_t i = 0; i < hostileNames().size(); ++i) {
        const std::string& shown = hostileNames()[i].shown;
        EXPECT_EQ(lines[i], "Success: " + in + shown + " encrypted and written to " + out + shown +
                                ".vextrel.");
    }
    EXPECT_EQ(lines.back(), "*Input file not found: " + in + "gone\\x0A*");

    // Verification and decryption of the same files print the same forms.
    std::vector<std::string> verify = {"verify-files", "--password-file", passwordFile_.string()};
    for (const NameCase& c : hostileNames()) {
        verify.push_back((dir_ / "out" / (c.name + ".vextrel")).string());
    }
    const ProcessResult v = cli(verify);
    EXPECT_EQ(v.exitStatus, 0) << v.out << v.err;
    const std::vector<std::string> verified = linesOf(v.out);
    ASSERT_EQ(verified.size(), hostileNames().size());
    for (std::size_t i = 0; i < verified.size(); ++i) {
        EXPECT_EQ(verified[i], "Verified: " + out + hostileNames()[i].shown + ".vextrel");
    }
}

// Messages that quote what the user typed are escaped the same way.
TEST_F(CliTest, MessagesEscapeWhatTheUserGave) {
    const ProcessResult r = cli({"encrypt-text", "--bad\x1b[2J\n*"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.err, "vextrel-cli: unknown option '--bad\\x1B[2J\\x0A*'\n"
                     "Try 'vextrel-cli --help'.\n");
}

TEST_F(CliNames, JsonIsValidUtf8AndKeepsOneItemPerInput) {
    const ProcessResult r = cli(encryptArgs({"--json"}));
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::string in = (dir_ / "in").string() + "/";
    const std::string out = (dir_ / "out").string() + "/";
    std::string expected = "[";
    for (const NameCase& c : hostileNames()) {
        expected += (expected.size() > 1 ? ", \"" : "\"") + std::string("Success: ") + in + c.json +
                    " encrypted and written to " + out + c.json + ".vextrel.\"";
    }
    EXPECT_EQ(r.out, expected + "]\n");

    // Python's strict parser takes it, and with ensure_ascii off writes it back as UTF-8.
    const ProcessResult parsed =
        test::runProcess({"/usr/bin/python3", "-c",
                          "import json, sys; items = json.load(sys.stdin); "
                          "assert all(isinstance(i, str) for i in items); print(len(items))"},
                         r.out);
    EXPECT_EQ(parsed.exitStatus, 0) << parsed.err;
    EXPECT_EQ(parsed.out, std::to_string(hostileNames().size()) + "\n");
    const ProcessResult tool = test::runProcess({"/usr/bin/python3", "-m", "json.tool"}, r.out);
    EXPECT_EQ(tool.exitStatus, 0) << tool.err;
}

// --progress draws only on a terminal: a pseudo-terminal stands in for one. The first input's
// name is always drawn.
TEST_F(CliTest, ProgressLineEscapesNamesTheSameWay) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a pseudo-terminal, and Windows file names cannot hold these bytes";
#else
    fs::create_directories(dir_ / "out");
    const fs::path input = write("first\n\x1b[2J*name", "some content");
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string terminal = ptsname(master);
    std::vector<std::string> args = {
        VEXTREL_CLI_PATH,        "encrypt-files",   "--progress",           "--to",
        (dir_ / "out").string(), "--password-file", passwordFile_.string(), input.string()};
    const pid_t pid = fork();
    if (pid == 0) {
        const int slave = open(terminal.c_str(), O_RDWR | O_NOCTTY);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(slave, 2);
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    std::string drawn;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 60'000) <= 0) {
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) {
            break; // EIO once the program has closed the terminal
        }
        drawn.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(drawn.find("first\\x0A\\x1B[2J*name"), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find('\n'), std::string::npos) << drawn;
    // The program's own redraw sequence is the only escape that reaches the terminal.
    std::string rest = drawn;
    for (std::size_t at; (at = rest.find("\r\x1b[K")) != std::string::npos;) {
        rest.erase(at, 4);
    }
    EXPECT_EQ(rest.find('\x1b'), std::string::npos) << rest;
    EXPECT_EQ(rest.find('\r'), std::string::npos) << rest;
#endif
}

} // namespace
} // namespace vextrel
