// The warning for a weak password: one line on standard error when encrypting, never when
// decrypting, silenced by --quiet, and never a change to the run or its status.
#include "cli_fixture.h"
#include "vextrel/password_strength.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vextrel {
namespace {

namespace fs = std::filesystem;
using test::ProcessResult;

// Runs the encrypt, decrypt and verify commands with weak and strong passwords and checks standard
// error, output and exit status. The tests go through encrypt(), which puts the password into a
// file, builds the arguments for the text or the file command and hands them to cli(). Its counter
// runs_ gives a file run an output folder of its own, and the decryption test reads the counter
// afterwards to find the file just sealed. Without a strength estimate in the build, SetUp() skips
// the test.
class CliStrength : public test::CliTest {
protected:
    // The probe password is arbitrary: what counts is whether an estimate comes back at all.
    // GTEST_SKIP in SetUp() also keeps the test body from running, so no warning is expected from
    // a build that cannot give one.
    void SetUp() override {
        CliTest::SetUp();
        if (!estimatePasswordStrength("x")) {
            GTEST_SKIP() << "this build has no zxcvbn, so no estimate (cmake/zxcvbn.cmake)";
        }
    }

    // Encrypts with `password` by the command of `files`; the run's outcome.
    ProcessResult encrypt(const std::string& password, bool files,
                          const std::vector<std::string>& extra = {}) {
        const fs::path pw = write("strength-password.txt", password + "\n");
        std::vector<std::string> args;
        if (files) {
            // A target file that already exists is not overwritten and changes the status, so a
            // file run gets a fresh folder. The increment comes first: the first folder is out-1,
            // and afterwards runs_ still names the folder last used.
            const fs::path out = dir_ / ("out-" + std::to_string(++runs_));
            fs::create_directories(out);
            args = {"encrypt-files", "--to", out.string(), "--password-file", pw.string()};
        } else {
            args = {"encrypt-text", "--password-file", pw.string()};
        }
        // The extra options go in before the input file, so they stand among the options in both
        // forms of the command.
        args.insert(args.end(), extra.begin(), extra.end());
        if (files) {
            args.push_back(write("plain.txt", "Meet at the old mill at noon.").string());
        }
        return cli(args, "Meet at the old mill at noon.");
    }

    // Text runs leave this count alone. It starts at 0 in each test, because GoogleTest builds a
    // new fixture object for each one.
    int runs_ = 0;
};

// Ends at the opening bracket so that a test can append the reason, as in "weak password (a
// date):".
constexpr const char* kWarningLead = "vextrel-cli: warning: weak password (";

TEST_F(CliStrength, AWeakPasswordGetsOneLineAndTheRunGoesOn) {
    for (const bool files : {false, true}) {
        SCOPED_TRACE(files ? "encrypt-files" : "encrypt-text");
        const ProcessResult r = encrypt("password1", files);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.err, "vextrel-cli: warning: weak password (a common word with a number): 100 "
                         "graphics cards would guess it in under a second; --quiet silences "
                         "this\n");
        EXPECT_EQ(linesOf(r.out).size(), 1u) << r.out;
    }
}

// The same passwords as the window's table give the same verdict here.
TEST_F(CliStrength, WarnsForWeakPasswordsOnly) {
    // The 8-character entries sit exactly on the minimum password length, so the run gets past the
    // length rule and the strength verdict alone decides. Length is no verdict either: ten times é
    // is weak, eight mixed Cyrillic letters are not.
    const struct {
        std::string password;
        const char* reason; // nullptr: not weak, no warning
    } cases[] = {
        {"zxcvbnm,./", "a keyboard pattern"},
        {"19840512", "a date"},
        {"éééééééééé", "a repeat"},
        {"kj3#Lp9!", nullptr},
        {"жщэюфыйц", nullptr},
        {"correct horse battery staple", nullptr},
        {"Жёлтый кот пьёт холодный чай", nullptr},
        {"the quiet lantern drifts over seven copper hills while my neighbour's parrot "
         "recites tax law backwards every second tuesday",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        const ProcessResult r = encrypt(c.password, false);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        if (c.reason != nullptr) {
            // rfind() with start position 0 can match only at the very beginning, so this is a
            // prefix test. The estimate after the colon is left open here.
            EXPECT_EQ(r.err.rfind(std::string(kWarningLead) + c.reason + "):", 0), 0u) << r.err;
            EXPECT_EQ(linesOf(r.err).size(), 1u) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST_F(CliStrength, QuietSilencesTheWarningOnlyAndOnlyOnce) {
    for (const bool files : {false, true}) {
        SCOPED_TRACE(files ? "encrypt-files" : "encrypt-text");
        const ProcessResult quiet = encrypt("password1", files, {"--quiet"});
        EXPECT_EQ(quiet.exitStatus, 0);
        EXPECT_EQ(quiet.err, "");
        EXPECT_FALSE(quiet.out.empty());

        const ProcessResult twice = encrypt("password1", files, {"--quiet", "--quiet"});
        EXPECT_EQ(twice.exitStatus, 2);
        EXPECT_EQ(twice.err, "vextrel-cli: option '--quiet' is given more than once\nTry "
                             "'vextrel-cli --help'.\n");
        EXPECT_EQ(twice.out, "");
    }
    // Decryption has nothing to silence.
    const ProcessResult decrypt =
        cli({"decrypt-text", "--quiet", "--password-file", passwordFile_.string()}, "x");
    // The input "x" is no ciphertext, but status 2 shows that the run ended at its arguments,
    // before any decryption.
    EXPECT_EQ(decrypt.exitStatus, 2);
    EXPECT_NE(decrypt.err.find("unknown option '--quiet'"), std::string::npos) << decrypt.err;
}

TEST_F(CliStrength, DecryptionNeverWarns) {
    // Must hold the same password that encrypt() is given below, or the decryptions would fail for
    // another reason than the one tested.
    const fs::path pw = write("weak.txt", "password1\n");
    const ProcessResult text = encrypt("password1", false, {"--quiet"});
    ASSERT_EQ(text.exitStatus, 0);
    const ProcessResult dec = cli({"decrypt-text", "--password-file", pw.string()}, text.out);
    EXPECT_EQ(dec.exitStatus, 0);
    EXPECT_EQ(dec.err, "");
    EXPECT_EQ(dec.out, "Meet at the old mill at noon.");

    const ProcessResult files = encrypt("password1", true, {"--quiet"});
    ASSERT_EQ(files.exitStatus, 0) << files.out;
    // The text run above did not count, so runs_ is 1 here and the path is
    // out-1/plain.txt.vextrel. Another file run placed before this line would move it to a
    // different folder.
    const fs::path sealed = dir_ / ("out-" + std::to_string(runs_)) / "plain.txt.vextrel";
    const fs::path back = dir_ / "back";
    fs::create_directories(back);
    const ProcessResult decFiles = cli(
        {"decrypt-files", "--to", back.string(), "--password-file", pw.string(), sealed.string()});
    EXPECT_EQ(decFiles.exitStatus, 0) << decFiles.out;
    EXPECT_EQ(decFiles.err, "");
    const ProcessResult verify =
        cli({"verify-files", "--password-file", pw.string(), sealed.string()});
    EXPECT_EQ(verify.exitStatus, 0) << verify.out;
    EXPECT_EQ(verify.err, "");
}

} // namespace
} // namespace vextrel
