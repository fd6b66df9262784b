// The real vextrel-cli under strace, with system calls made to fail one position at a time
// (strace -e inject=...:error=EIO:when=N). Whatever fails, every run must end with a clean
// line per file or a clean error: no crash, no success line for a file that was not written
// whole, no failed file under its final name, no input touched, no stray file. Skipped where strace
// is missing or cannot trace.
#include "io/exclusive_output_file.h"
#include "process_runner.h"
#include "test_files.h"
#include "vextrel/file_engine.h"
#include "vextrel/gearbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include <unistd.h>

namespace vextrel {
namespace {

namespace fs = std::filesystem;
using test::ProcessResult;

// Inputs are read with pread64, the password file with read; outputs are flushed with
// fdatasync before they are published.
constexpr const char* kSyscalls = "openat,read,pread64,write,close,fdatasync";

std::optional<std::string> findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path candidate = fs::path(dir) / name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return std::nullopt;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) {
        lines.push_back(line);
    }
    return lines;
}

class CliFaults : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const std::optional<std::string> strace = findProgram("strace");
        if (!strace) {
            GTEST_SKIP() << "strace is not installed";
        }
        strace_ = *strace;
        if (test::runProcess({strace_, "-f", "-qq", "-o", "/dev/null", "/bin/true"}, "")
                .exitStatus != 0) {
            GTEST_SKIP() << "strace cannot trace here (ptrace not permitted)";
        }
        folder_.emplace("vextrel-cli-faults");
        dir_ = folder_->path();
        fs::create_directories(dir_ / "plain");
        password_ = dir_ / "password.txt";
        std::ofstream(password_) << "correct horse battery\n";
        std::string bin(20'000, '\0');
        for (std::size_t i = 0; i < bin.size(); ++i) {
            bin[i] = static_cast<char>(i * 131 + i / 7);
        }
        plain_ = {{dir_ / "plain" / "a.txt", "a small text file\n"},
                  {dir_ / "plain" / "b.bin", bin}};
        for (const auto& [path, content] : plain_) {
            std::ofstream(path, std::ios::binary) << content;
        }
        if (encrypting()) {
            for (const auto& [path, content] : plain_) {
                inputs_.push_back(path);
            }
        } else {
            fs::create_directories(dir_ / "enc");
            std::vector<std::string> args = {
                VEXTREL_CLI_PATH,        "encrypt-files",   "--to",
                (dir_ / "enc").string(), "--password-file", password_.string()};
            for (const auto& [path, content] : plain_) {
                args.push_back(path.string());
                inputs_.push_back(dir_ / "enc" / (path.filename().string() + ".vextrel"));
            }
            ASSERT_EQ(test::runProcess(args, "").exitStatus, 0);
        }
        for (const fs::path& input : inputs_) {
            inputBytes_.push_back(test::readFileText(input));
        }
    }
    void TearDown() override { folder_.reset(); }

    bool encrypting() const { return GetParam() == "encrypt"; }
    fs::path targetOf(const fs::path& input, const fs::path& out) const {
        return encrypting() ? out / (input.filename().string() + ".vextrel")
                            : out / input.filename().stem();
    }
    std::string plainOf(const fs::path& input) const {
        const fs::path name = encrypting() ? input.filename() : input.filename().stem();
        return plain_.at(dir_ / "plain" / name);
    }

    // Which files strace counts and fails calls on (-P): one input and its target, or every
    // target and standard output, or just the password file. Only these, so that the
    // dynamic loader and a sanitizer runtime are never the ones to fail.
    enum class Watch { Victim, Outputs, Password };

    // One batch over all inputs into a fresh folder, under strace with the given options.
    // Standard output goes to a file, so that strace can watch it by name.
    struct Run {
        fs::path out;
        ProcessResult result;
    };
    Run run(const std::vector<std::string>& straceOptions, Watch watch, std::size_t victim = 0,
            const fs::path& traceLog = "/dev/null") {
        Run r;
        r.out = dir_ / ("out" + std::to_string(runs_++));
        fs::create_directories(r.out);
        const fs::path printed = dir_ / "printed.txt";
        fs::remove(printed);
        std::vector<std::string> args = {
            strace_, "-f", "-qq", "-o", traceLog.string(), "-e", std::string("trace=") + kSyscalls};
        const auto watchFile = [&args](const fs::path& p) {
            args.insert(args.end(), {"-P", p.string()});
        };
        // An output is written under its temporary name, then takes its final one.
        const auto watchOutput = [&watchFile](const fs::path& target) {
            watchFile(target);
            watchFile(target.parent_path() / temporaryNameFor(target.filename(), 1));
        };
        switch (watch) {
        case Watch::Victim:
            watchFile(inputs_[victim]);
            watchOutput(targetOf(inputs_[victim], r.out));
            break;
        case Watch::Outputs:
            for (const fs::path& input : inputs_) {
                watchOutput(targetOf(input, r.out));
            }
            watchFile(printed);
            break;
        case Watch::Password:
            watchFile(password_);
            break;
        }
        args.insert(args.end(), straceOptions.begin(), straceOptions.end());
        args.insert(args.end(), {"/bin/sh", "-c", R"(out=$1; shift; exec "$0" "$@" >"$out")",
                                 VEXTREL_CLI_PATH, printed.string(), GetParam() + "-files", "--to",
                                 r.out.string(), "--password-file", password_.string()});
        for (const fs::path& input : inputs_) {
            args.push_back(input.string());
        }
        // LeakSanitizer cannot work under ptrace; in a sanitizer build it would fail every run.
        r.result = test::runProcess(args, "", {"ASAN_OPTIONS=detect_leaks=0"});
        r.result.out = test::readFileText(printed);
        return r;
    }

    // The most calls of each kind one thread made on the watched files.
    std::map<std::string, int> countCalls(Watch watch, std::size_t victim = 0) {
        const fs::path log = dir_ / "count.log";
        const Run r = run({}, watch, victim, log);
        EXPECT_EQ(r.result.exitStatus, 0) << r.result.out << r.result.err;
        std::map<std::pair<std::string, std::string>, int> perThread;
        // Lines read "PID  name(arguments) = result"; resumed calls are not counted again.
        for (const std::string& line : linesOf(test::readFileText(log))) {
            const std::size_t pidEnd = line.find_first_not_of("0123456789");
            const std::size_t nameStart = line.find_first_not_of(' ', pidEnd);
            const std::size_t nameEnd = line.find('(', nameStart);
            if (pidEnd == 0 || pidEnd == std::string::npos || nameStart == std::string::npos ||
                nameEnd == std::string::npos) {
                continue;
            }
            const std::string name = line.substr(nameStart, nameEnd - nameStart);
            if (std::string_view(kSyscalls).find(name) != std::string_view::npos) {
                ++perThread[{line.substr(0, pidEnd), name}];
            }
        }
        std::map<std::string, int> most;
        for (const auto& [key, count] : perThread) {
            most[key.second] = std::max(most[key.second], count);
        }
        fs::remove_all(r.out);
        return most;
    }

    // Whatever failed, the run ended cleanly and every line tells the truth about its file.
    void expectClean(const Run& r, const std::string& what, std::optional<std::size_t> victim) {
        SCOPED_TRACE(what);
        const ProcessResult& p = r.result;
        ASSERT_NE(p.exitStatus, -1) << "crashed: " << p.err;
        const std::vector<std::string> lines = linesOf(p.out);
        if (p.exitStatus == 0) {
            EXPECT_EQ(lines.size(), inputs_.size()) << "status 0 without every line";
        }
        if (p.exitStatus == 2) {
            EXPECT_TRUE(lines.empty());
        } else {
            EXPECT_EQ(p.exitStatus == 0 ? 0 : 1, p.exitStatus) << p.err;
        }
        EXPECT_LE(lines.size(), inputs_.size()) << p.out;
        std::set<fs::path> expected;
        for (std::size_t i = 0; i < lines.size() && i < inputs_.size(); ++i) {
            const fs::path& input = inputs_[i];
            const fs::path target = targetOf(input, r.out);
            const std::string shownInput = FileEngine::displayPath(input);
            const std::string shownTarget = FileEngine::displayPath(target);
            const std::string success =
                encrypting()
                    ? "Success: " + shownInput + " encrypted and written to " + shownTarget + "."
                    : "Success: " + shownTarget + " written.";
            const std::string failed =
                (encrypting() ? "*Encrypt process failed, " : "*Decrypt process failed, ") +
                shownInput + ".";
            const fs::path temporary =
                target.parent_path() / temporaryNameFor(target.filename(), 1);
            if (lines[i] == success) {
                ++successes_;
                expectWrittenWhole(target, plainOf(input));
                expected.insert(target);
            } else if (lines[i].starts_with(kNotConfirmedLead)) {
                // The folder's flush failed: the file is complete under its name all the same.
                ++failures_;
                EXPECT_EQ(lines[i].substr(0, kNotConfirmedLead.size() + shownTarget.size()),
                          std::string(kNotConfirmedLead) + shownTarget);
                expectWrittenWhole(target, plainOf(input));
                expected.insert(target);
            } else {
                ++failures_;
                // The system's reason follows the line's own text.
                EXPECT_TRUE(lines[i].starts_with(failed + " ") &&
                            lines[i].size() > failed.size() + 1)
                    << lines[i];
                // A file that did not meet the fault is not harmed by the one that did.
                EXPECT_FALSE(victim && *victim != i) << lines[i];
                // Never under its final name; its unfinished bytes are removed, unless the
                // removal itself failed, and then the line names where they remain.
                EXPECT_FALSE(fs::exists(target)) << "a failed output under its final name";
                if (lines[i].find(kUnfinishedOutputRemains) != std::string::npos) {
                    expected.insert(temporary);
                }
            }
        }
        for (std::size_t i = 0; i < inputs_.size(); ++i) {
            EXPECT_EQ(test::readFileText(inputs_[i]), inputBytes_[i]) << "an input changed";
            if (i >= lines.size()) {
                // Its line was never printed (standard output failed): either ending may be.
                const fs::path target = targetOf(inputs_[i], r.out);
                expected.insert(target);
                expected.insert(target.parent_path() / temporaryNameFor(target.filename(), 1));
            }
        }
        for (const auto& entry : fs::directory_iterator(r.out)) {
            EXPECT_TRUE(expected.contains(entry.path())) << "stray file " << entry.path();
        }
        fs::remove_all(r.out);
    }

    void expectWrittenWhole(const fs::path& target, const std::string& plain) {
        if (!encrypting()) {
            EXPECT_EQ(test::readFileText(target), plain) << target;
            return;
        }
        const fs::path back = dir_ / "verify";
        const SecureBytes hash =
            Gearbox().basicPasswordHash(std::string_view("correct horse battery"));
        EXPECT_EQ(FileEngine().chunkDecryptor(hash.span(), target, back),
                  "Success: " + FileEngine::displayPath(back) + " written.");
        EXPECT_EQ(test::readFileText(back), plain);
        fs::remove(back);
    }

    std::string strace_;
    std::optional<test::TempFolder> folder_;
    fs::path dir_;
    fs::path password_;
    std::map<fs::path, std::string> plain_;
    std::vector<fs::path> inputs_;
    std::vector<std::string> inputBytes_;
    int runs_ = 0;
    int successes_ = 0;
    int failures_ = 0;
};

TEST_P(CliFaults, EveryInjectedFailureEndsCleanly) {
    int sweeps = 0;
    // Calls on one input and its target only, one kind of call or all four at once: the other
    // file of the batch must come through unharmed. N runs one past the most calls of that
    // kind, where nothing is injected any more.
    const std::vector<std::string> sets = {"openat", "pread64",   "write",
                                           "close",  "fdatasync", kSyscalls};
    for (std::size_t victim = 0; victim < inputs_.size(); ++victim) {
        const std::map<std::string, int> counts = countCalls(Watch::Victim, victim);
        for (const std::string& set : sets) {
            int most = 0;
            for (const auto& [name, count] : counts) {
                if (set.find(name) != std::string::npos) {
                    most = std::max(most, count);
                }
            }
            for (int n = 1; n <= most + 1; ++n) {
                const std::string inject = "inject=" + set + ":error=EIO:when=" + std::to_string(n);
                expectClean(run({"-e", inject}, Watch::Victim, victim),
                            inputs_[victim].filename().string() + " " + inject, victim);
                ++sweeps;
            }
        }
    }
    // Every write of every output, standard output's included: a result that cannot be
    // printed must not end with status 0.
    const int writes = countCalls(Watch::Outputs)["write"];
    for (int n = 1; n <= writes + 1; ++n) {
        const std::string inject = "inject=write:error=EIO:when=" + std::to_string(n);
        expectClean(run({"-e", inject}, Watch::Outputs), "outputs " + inject, std::nullopt);
        ++sweeps;
    }
    // The password file cannot be read: nothing is written.
    const Run noPassword = run({"-e", "inject=read:error=EIO:when=1"}, Watch::Password);
    EXPECT_EQ(noPassword.result.exitStatus, 2);
    expectClean(noPassword, "password file unreadable", std::nullopt);
    ++sweeps;

    std::printf("%d runs under strace: %d success lines (each file checked), %d failure lines\n",
                sweeps, successes_, failures_);
    RecordProperty("runs", sweeps);
}

INSTANTIATE_TEST_SUITE_P(Modes, CliFaults, ::testing::Values("encrypt", "decrypt"),
                         [](const auto& p) { return p.param; });

} // namespace
} // namespace vextrel
