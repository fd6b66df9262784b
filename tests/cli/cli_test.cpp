// Drives the real vextrel-cli executable through pipes, as a script would.
#include "cli_fixture.h"
#include "vextrel/file_engine.h"
#include "vextrel/gearbox.h"
#include "vextrel/messages.h"
#include "vextrel/text_engine.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vextrel {
namespace {

namespace fs = std::filesystem;
using test::CliTest;
using test::ProcessResult;

// Starts the command-line program as a separate process for each step and compares its exit
// status, standard output and standard error with exact or partial expectations. The round trips
// feed what one process produced into the next and compare the result with the original. The rule
// and error tests walk tables of cases, with the failing row named by SCOPED_TRACE. Together they
// pin the statuses a script relies on: 0 for done, 1 for work that failed, 2 for a refused command
// line, password or input, 3 for text given with a caution, and 4 for a target that already
// exists.
TEST_F(CliTest, TextRoundTripThroughTwoProcesses) {
    const std::string plain = "Grüße, 世界! A line\nand another.";
    // The input carries extra blanks and newlines around the text. The decryption below must give
    // back plain without them, while the newline inside the text survives.
    const ProcessResult enc =
        cli({"encrypt-text", "--password-file", passwordFile_.string()}, "\n  " + plain + "  \n");
    ASSERT_EQ(enc.exitStatus, 0) << enc.err;
    // back() on an empty string is undefined behaviour, so the test has to stop here if nothing
    // was printed.
    ASSERT_FALSE(enc.out.empty());
    EXPECT_EQ(enc.out.back(), '\n');
    EXPECT_EQ(enc.out.find('\n'), enc.out.size() - 1) << "one line of ciphertext";

    const ProcessResult dec =
        cli({"decrypt-text", "--password-file", passwordFile_.string()}, enc.out);
    EXPECT_EQ(dec.exitStatus, 0) << dec.err;
    EXPECT_EQ(dec.out, plain);
    EXPECT_EQ(dec.err, "");

    // The same ciphertext opens in the engine the application uses.
    TextArguments args{Gearbox().basicPasswordHash(std::string_view("correct horse battery")),
                       enc.out.substr(0, enc.out.size() - 1)};
    // The equality below holds only while the literal hashed above is the password in
    // passwordFile_. The ciphertext is passed without the newline that the program prints after
    // it.
    const TextResult direct = TextEngine().textDecryptor(args);
    EXPECT_EQ(direct, (TextResult{"success", plain}));

    // --json prints exactly the engine's result list.
    const ProcessResult json =
        cli({"decrypt-text", "--json", "--password-file", passwordFile_.string()}, enc.out);
    EXPECT_EQ(json.exitStatus, 0);
    // In JSON the line break becomes a backslash and an n, while the non-ASCII letters stay as
    // plain UTF-8. The one real newline is the one that ends the output.
    EXPECT_EQ(json.out, "[\"success\", \"Grüße, 世界! A line\\nand another.\"]\n");
}

TEST_F(CliTest, MismatchedCheckValueGivesTheCautionThenTheTextAndStatus3) {
    const ProcessResult enc =
        cli({"encrypt-text", "--password-file", passwordFile_.string()}, "secret text");
    ASSERT_EQ(enc.exitStatus, 0);
    // A replaced check piece: the text deciphers correctly but its check value does not match.
    const std::string tampered =
        enc.out.substr(0, enc.out.size() - 45) + std::string(43, 'A') + "=";
    // Cutting 45 characters removes the final newline and the 44 characters of the check piece.
    // The replacement, 43 times 'A' and one '=', is again 44 characters and decodes to 32 bytes,
    // so the shape stays valid and only the value is wrong.
    const ProcessResult dec =
        cli({"decrypt-text", "--password-file", passwordFile_.string()}, tampered);
    EXPECT_EQ(dec.exitStatus, 3);
    EXPECT_EQ(dec.err, std::string(kDecryptionCaution) + "\n");
    // The text is still printed in full, and the caution goes to standard error. A script that
    // reads standard output alone must look at status 3 to learn of the mismatch.
    EXPECT_EQ(dec.out, "secret text");

    // A wrong password usually breaks the lead-in: the engine's message, status 1.
    const fs::path wrong = write("wrong.txt", "not the password");
    const ProcessResult bad = cli({"decrypt-text", "--password-file", wrong.string()}, enc.out);
    // A wrong password may get past the lead-in and fail later, with another status. So the test
    // asks for no particular one, just for a status other than 0 and for output that is not the
    // plain text.
    EXPECT_NE(bad.exitStatus, 0);
    EXPECT_NE(bad.out, "secret text");
}

TEST_F(CliTest, FileBatchRoundTripAndStatus) {
    const fs::path out = dir_ / "out";
    const fs::path back = dir_ / "back";
    fs::create_directories(out);
    fs::create_directories(back);
    std::string content(100'000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) {
        // The cast keeps the low 8 bits: 7, 38, 69 and so on, with 255 at index 8 and 30 at index
        // 9. As 31 is odd, 256 steps in a row hit all byte values, zero and newline included, so a
        // text-mode slip anywhere would show.
        content[i] = static_cast<char>(i * 31 + 7);
    }
    const fs::path a = write("a.bin", content);
    const fs::path b = write("b.txt", "small file");
    const std::string pw = passwordFile_.string();

    const ProcessResult enc =
        cli({"encrypt-files", "--to", out.string(), "--password-file", pw, a.string(), b.string()});
    ASSERT_EQ(enc.exitStatus, 0) << enc.out << enc.err;
    // The result lines come in the order of the arguments, one for each input.
    EXPECT_EQ(enc.out, "Success: " + a.string() + " encrypted and written to " +
                           (out / "a.bin.vextrel").string() + ".\nSuccess: " + b.string() +
                           " encrypted and written to " + (out / "b.txt.vextrel").string() + ".\n");

    const ProcessResult dec =
        cli({"decrypt-files", "--json", "--to", back.string(), "--password-file", pw,
             (out / "a.bin.vextrel").string(), (out / "b.txt.vextrel").string()});
    ASSERT_EQ(dec.exitStatus, 0) << dec.out << dec.err;
    // Only the opening of the JSON list is checked here; that both files came back is proved by
    // their contents below.
    EXPECT_EQ(dec.out.front(), '[');
    EXPECT_EQ(read(back / "a.bin"), content);
    EXPECT_EQ(read(back / "b.txt"), "small file");

    // Again into the same folder: nothing is overwritten, every line is a "*" line, and the
    // status says the file was already there.
    const std::string before = read(out / "a.bin.vextrel");
    const ProcessResult again =
        cli({"encrypt-files", "--to", out.string(), "--password-file", pw, a.string()});
    EXPECT_EQ(again.exitStatus, 4);
    EXPECT_EQ(again.out, "*Encryption target file exists in write directory, will not overwrite " +
                             (out / "a.bin.vextrel").string() + "\n");
    // The comparison is by content, since the file's mere existence would not show whether the
    // second run had rewritten it.
    EXPECT_EQ(read(out / "a.bin.vextrel"), before);
}

// The work is done, but its report cannot be delivered: that is not a success.
TEST_F(CliTest, OutputThatCannotBeWrittenGivesStatus1) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no /dev/full, a device whose every write fails";
#else
    const fs::path out = dir_ / "out";
    fs::create_directories(out);
    const fs::path a = write("a.txt", "some text");
    // With sh -c, the first word after the script becomes $0 and the rest "$@", so paths with
    // blanks need no quoting. exec replaces the shell with the program, whose own exit status is
    // then what arrives. Only standard output is redirected, so the error line can still be read.
    const ProcessResult r = test::runProcess(
        {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full", VEXTREL_CLI_PATH, "encrypt-files",
         "--to", out.string(), "--password-file", passwordFile_.string(), a.string()},
        "");
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, "vextrel-cli: cannot write to standard output\n");
    // The encrypted file stays in place: status 1 speaks of the lost report, not of the
    // encryption.
    EXPECT_TRUE(fs::exists(out / "a.txt.vextrel"));
#endif
}

TEST_F(CliTest, PasswordFileRules) {
    // Made once with the password in passwordFile_. The accepted cases below must all come down to
    // that same password to open it.
    const std::string cipher =
        cli({"encrypt-text", "--password-file", passwordFile_.string()}, "text").out;
    struct Case {
        std::string content;
        int exitStatus;
        std::string err;
    };
    const std::string tooShort = std::string(kPasswordTooShort) + "\n";
    // The three accepted contents differ in line ending, surrounding blanks and a second line,
    // none of which belong to the password. "  1234567  " has 11 characters but 7 after trimming,
    // so it is refused. In the last case the first line is empty, and the good password on the
    // second line is not used in its place.
    const std::vector<Case> cases = {
        {"correct horse battery", 0, ""},
        {"correct horse battery\r\n", 0, ""},
        {"\t correct horse battery \nsecond line ignored\n", 0, ""},
        {"short7\n", 2, tooShort},
        {"  1234567  \n", 2, tooShort},
        {"\ncorrect horse battery\n", 2, tooShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const fs::path f = write("pw-case.txt", c.content);
        const ProcessResult r = cli({"decrypt-text", "--password-file", f.string()}, cipher);
        EXPECT_EQ(r.exitStatus, c.exitStatus);
        if (c.exitStatus == 0) {
            // Getting the text back proves more than acceptance: the trimmed password is the very
            // one the cipher was made with.
            EXPECT_EQ(r.out, "text");
        } else {
            EXPECT_EQ(r.err, c.err);
            EXPECT_EQ(r.out, "");
        }
    }
}

// The rule of the window: 8 UTF-16 code units after trimming, not 8 bytes or 8 code points.
TEST_F(CliTest, PasswordLengthCountsUtf16CodeUnits) {
    struct Case {
        std::string password;
        bool accepted;
    };
    // Each wrong way of counting fails on some row. By code points the four emoji would be 4 and
    // refused; by bytes the second and third rows would be 13 and 8 and accepted. The last row
    // would shrink to 4 units if the password were composed before counting.
    const std::vector<Case> cases = {
        {"\U0001F600\U0001F600\U0001F600\U0001F600", true}, // 4 emoji, 2 units each
        {"\U0001F600\U0001F600\U0001F600x", false},         // 7 units, 13 bytes
        {"\u00e9\u00e9\u00e9\u00e9", false},                // 4 units, 8 bytes
        {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", true},
        {"e\u0301e\u0301e\u0301e\u0301", true}, // decomposed: 8 units
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        const fs::path f = write("pw-case.txt", c.password + "\n");
        // Quiet: these short passwords pass the rule but are weak, and only the rule is shown.
        const ProcessResult r =
            cli({"encrypt-text", "--quiet", "--password-file", f.string()}, "text");
        EXPECT_EQ(r.exitStatus, c.accepted ? 0 : 2) << r.err;
        EXPECT_EQ(r.err, c.accepted ? "" : std::string(kPasswordTooShort) + "\n");
    }
}

TEST_F(CliTest, UsageAndInputErrors) {
    const std::string pw = passwordFile_.string();
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int exitStatus;
        // An empty string makes the check on standard error pass whatever was printed, because
        // find("") returns 0. Such rows test the status alone.
        std::string errContains;
    };
    // Most rows are refused with status 2 before any work; the last three are well-formed commands
    // whose work fails, with status 1. In the UTF-8 row, 0xC3 opens a two-byte sequence that 0x28
    // cannot continue. The row without a password file shows that piped input is taken as the
    // text, never as the password.
    const std::vector<Case> cases = {
        {{}, "", 2, "no command given"},
        {{"shred"}, "", 2, "unknown command 'shred'"},
        {{"encrypt-text", "--verbose"}, "", 2, "unknown option '--verbose'"},
        {{"encrypt-text", "--password-file"}, "", 2, "--password-file needs a file"},
        {{"encrypt-files", "--password-file", pw, "x"}, "", 2, "missing --to DIR"},
        {{"encrypt-files", "--to", dir_.string(), "--password-file", pw}, "", 2, "no files given"},
        {{"encrypt-text", "--password-file", (dir_ / "missing").string()},
         "x",
         2,
         "cannot read the password file"},
        {{"encrypt-text", "--password-file", pw},
         std::string("ab\xc3\x28", 4),
         2,
         "not valid UTF-8"},
        {{"encrypt-text"}, "hello", 2, "no terminal to ask for the password"},
        {{"encrypt-text", "--password-file", pw}, " \n\t ", 1, "Nothing to encrypt."},
        {{"decrypt-text", "--password-file", pw}, "not base64 at all", 1, ""},
        {{"decrypt-files", "--to", (dir_ / "nowhere").string(), "--password-file", pw, "f"},
         "",
         1,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ProcessResult r = cli(c.args, c.input);
        EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
        EXPECT_NE(r.err.find(c.errContains), std::string::npos) << r.err;
    }
    // Repeats the last row of the table for its standard output, which the loop does not look at.
    // The report of a failed batch goes there, not to standard error.
    const ProcessResult missing =
        cli({"decrypt-files", "--to", (dir_ / "nowhere").string(), "--password-file", pw, "f"});
    EXPECT_EQ(missing.out, "*Write directory not found, nothing done.\n");
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));

    const ProcessResult help = cli({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
}

// Of two values for one option, neither is taken in silence: the run does nothing and names
// the option.
TEST_F(CliTest, AnOptionGivenTwiceIsAUsageError) {
    const std::string pw = passwordFile_.string();
    const std::string a = (dir_ / "a").string();
    const std::string b = (dir_ / "b").string();
    // Both folders have to exist, so that the repeated option is the one fault in the command and
    // the emptiness check at the end has something to look at.
    fs::create_directories(a);
    fs::create_directories(b);
    const fs::path input = write("in.txt", "some text");
    struct Case {
        std::vector<std::string> args;
        std::string option;
    };
    // The second row repeats the same value, and that is refused too. Flags that take no value
    // follow the same rule, even with other options between the two uses.
    const std::vector<Case> cases = {
        {{"encrypt-files", "--to", a, "--to", b, "--password-file", pw, input.string()}, "--to"},
        {{"encrypt-files", "--to", a, "--to", a, "--password-file", pw, input.string()}, "--to"},
        {{"encrypt-text", "--password-file", pw, "--password-file", pw}, "--password-file"},
        {{"decrypt-text", "--json", "--password-file", pw, "--json"}, "--json"},
        {{"verify-files", "--progress", "--password-file", pw, "--progress", input.string()},
         "--progress"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ProcessResult r = cli(c.args, "some text");
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_EQ(r.err, "vextrel-cli: option '" + c.option +
                             "' is given more than once\nTry 'vextrel-cli --help'.\n");
        EXPECT_EQ(r.out, "");
    }
    // An empty folder shows that neither the first nor the second value of --to was acted on.
    EXPECT_TRUE(fs::is_empty(a));
    EXPECT_TRUE(fs::is_empty(b));
}

// A --to folder that is not there fails the batch as a whole: one line for all its inputs, in
// plain output and in JSON alike, and nothing made.
TEST_F(CliTest, AMissingWriteFolderGivesOneLineForTheWholeBatch) {
    const fs::path missing = dir_ / "nowhere";
    const fs::path first = write("first.txt", "one");
    const fs::path second = write("second.txt", "two");
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "plain");
        std::vector<std::string> args = {"encrypt-files", "--to", missing.string(),
                                         "--password-file", passwordFile_.string()};
        if (json) {
            args.push_back("--json");
        }
        // Two inputs are needed here: with one, a line for each input and a line for the whole
        // batch would look the same.
        args.insert(args.end(), {first.string(), second.string()});
        const ProcessResult r = cli(args);
        EXPECT_EQ(r.exitStatus, 1);
        // JSON output is still a list, with the one line as its single element.
        EXPECT_EQ(r.out, json ? "[\"*Write directory not found, nothing done.\"]\n"
                              : "*Write directory not found, nothing done.\n");
        EXPECT_EQ(r.err, "");
    }
    EXPECT_FALSE(fs::exists(missing));
}

} // namespace
} // namespace vextrel
