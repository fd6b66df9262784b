// What vextrel-cli reads, and the order in which it refuses: every read has a bound, and all
// that can be said about a text is said before a password is asked.
#include "cli_fixture.h"
#include "format/text_format.h"
#include "vextrel/gearbox.h"
#include "vextrel/text_engine.h"

#include <gtest/gtest.h>

namespace vextrel {
namespace {

namespace fs = std::filesystem;
using test::CliTest;
using test::ProcessResult;

constexpr std::size_t kWhiteSpaceAllowance = 65'536;
// Header piece, the body piece of the longest body the decryptor takes, check piece.
constexpr std::size_t kLongestCiphertext = 88 + 4 * ((kTextMaxBodyBytes + 2) / 3) + 44;
constexpr std::size_t kMaxPasswordLine = 65'536;

TextResult engineEncrypt(std::string text) {
    TextArguments args{Gearbox().basicPasswordHash(std::string_view(test::kPassword)),
                       std::move(text)};
    return TextEngine().textEncryptor(args);
}
TextResult engineDecrypt(std::string text) {
    TextArguments args{Gearbox().basicPasswordHash(std::string_view(test::kPassword)),
                       std::move(text)};
    return TextEngine().textDecryptor(args);
}

// The engine's own words for a text too long.
const std::string& lengthMessage() {
    static const std::string message = engineEncrypt(std::string(kTextMaxPlainBytes + 1, 'a'))[0];
    return message;
}

// Each bound is crossed by one byte. Refusals come without a password source: had the CLI
// asked for one first, it would have said there is no terminal to ask on.
TEST_F(CliTest, StandardInputIsBoundedByTheLongestTextThatCanSucceed) {
    struct Case {
        const char* what;
        const char* command;
        std::string input;
        bool refused;
    };
    const std::string longestPlain(kTextMaxPlainBytes, 'a');
    const std::vector<Case> cases = {
        {"longest text, all the white space allowed", "encrypt-text",
         longestPlain + std::string(kWhiteSpaceAllowance, ' '), false},
        {"one byte of white space more", "encrypt-text",
         longestPlain + std::string(kWhiteSpaceAllowance + 1, ' '), true},
        {"one byte of text more", "encrypt-text", longestPlain + "a", true},
        {"longest ciphertext", "decrypt-text", std::string(kLongestCiphertext, 'A'), false},
        {"one character more", "decrypt-text", std::string(kLongestCiphertext + 1, 'A'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {c.command};
        if (!c.refused) {
            args.insert(args.end(), {"--password-file", passwordFile_.string()});
        }
        const ProcessResult r = cli(args, c.input);
        if (c.refused) {
            EXPECT_EQ(r.exitStatus, 2);
            EXPECT_EQ(r.err, lengthMessage() + "\n");
            EXPECT_EQ(r.out, "");
        } else {
            // The longest plain text encrypts; the longest ciphertext of 'A's reaches the
            // decryptor, which finds no message in it.
            EXPECT_EQ(r.exitStatus, c.command == std::string("encrypt-text") ? 0 : 1) << r.err;
            EXPECT_EQ(r.err.find(lengthMessage()), std::string::npos) << r.err;
        }
    }
}

// Endless inputs end at their bound, with a message: neither memory nor time grows with them.
TEST_F(CliTest, EndlessInputsAreRefusedAtTheirBound) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no /dev/zero and no /bin/sh to redirect from it; the bounds "
                    "themselves are crossed by one byte in PasswordLineIsBounded and by the "
                    "longest texts";
#else
    const std::string tooLongLine = "vextrel-cli: the password line is longer than " +
                                    std::to_string(kMaxPasswordLine) + " bytes\n";
    struct Case {
        const char* script;
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {R"(exec "$0" "$@" </dev/zero)", {"encrypt-text"}, lengthMessage() + "\n"},
        {R"(exec "$0" "$@" </dev/zero)", {"decrypt-text"}, lengthMessage() + "\n"},
        {R"(echo some text | exec "$0" "$@")",
         {"encrypt-text", "--password-file", "/dev/zero"},
         tooLongLine},
        {R"(exec "$0" "$@")",
         {"verify-files", "--password-file", "/dev/zero", (dir_ / "x.vextrel").string()},
         tooLongLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ProcessResult r = shell(c.script, c.args);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
#endif
}

TEST_F(CliTest, PasswordLineIsBounded) {
    const std::string longest(kMaxPasswordLine, 'p');
    struct Case {
        const char* what;
        std::string content;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"longest line", longest + "\n", true},
        {"longest line, CR LF", longest + "\r\n", true},
        {"longest line, no line break", longest, true},
        {"longest line, then more lines", longest + "\nsecond\n", true},
        {"one byte more", longest + "p\n", false},
        {"one byte more, no line break", longest + "p", false},
        {"far more, no line break", std::string(3 * kMaxPasswordLine, 'p'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path f = write("pw-case.txt", c.content);
        const ProcessResult r = cli({"encrypt-text", "--password-file", f.string()}, "text");
        if (c.accepted) {
            ASSERT_EQ(r.exitStatus, 0) << r.err;
            // The whole line is the password, to its last byte.
            TextArguments args{Gearbox().basicPasswordHash(std::string_view(longest)),
                               r.out.substr(0, r.out.size() - 1)};
            EXPECT_EQ(TextEngine().textDecryptor(args), (TextResult{"success", "text"}));
        } else {
            EXPECT_EQ(r.exitStatus, 2);
            EXPECT_EQ(r.err, "vextrel-cli: the password line is longer than 65536 bytes\n");
            EXPECT_EQ(r.out, "");
        }
    }
}

// A text the engine would refuse anyway is refused before a person types a password for it,
// in the engine's own words.
TEST_F(CliTest, TextsThatCannotSucceedAreRefusedBeforeThePasswordIsAsked) {
    struct Case {
        const char* command;
        std::string input;
        int exitStatus;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"encrypt-text", "", 1, engineEncrypt("")[0] + "\n"},
        {"encrypt-text", " \n\t\u3000 ", 1, engineEncrypt(" ")[0] + "\n"},
        {"decrypt-text", "\r\n", 1, engineDecrypt("")[0] + "\n"},
        {"encrypt-text", "ab\xc3\x28", 2, "vextrel-cli: standard input is not valid UTF-8 text\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + (" " + ::testing::PrintToString(c.input)));
        const ProcessResult r = cli({c.command}, c.input);
        EXPECT_EQ(r.exitStatus, c.exitStatus);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // --json gives the same message as the engine's one-message list.
    const ProcessResult json = cli({"encrypt-text", "--json"}, "  ");
    EXPECT_EQ(json.exitStatus, 1);
    EXPECT_EQ(json.out, "[\"" + engineEncrypt("")[0] + "\"]\n");
}

// Memory that runs out ends the run with a message and status 1, never an abort.
TEST_F(CliTest, ExhaustedMemoryEndsWithAMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer needs more address space than the limit leaves";
#elif defined(_WIN32)
    GTEST_SKIP() << "Windows has no ulimit -v to run the program with little memory";
#else
    const fs::path text = write("long.txt", std::string(15'000'000, 'a'));
    const ProcessResult r =
        shell(R"(ulimit -v 24000 && exec "$0" encrypt-text --password-file "$1" <"$2")",
              {passwordFile_.string(), text.string()});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_TRUE(r.err == "vextrel-cli: out of memory\n" || r.err == "*Failed.\n") << r.err;
    EXPECT_EQ(r.out, "");
#endif
}

} // namespace
} // namespace vextrel
