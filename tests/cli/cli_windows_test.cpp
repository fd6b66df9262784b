// What only the Windows build does: names outside the ANSI code page on the command line and in
// result lines, paths written with "\" or "/", and one line ending for every command. Runs the
// real vextrel-cli.exe (under wine on Linux).
#include "cli_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace vextrel {
namespace {

namespace fs = std::filesystem;
using test::CliTest;
using test::ProcessResult;

// The UTF-8 form of a path, as vextrel-cli takes and prints it.
std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

fs::path fromUtf8(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

class WindowsNames : public CliTest {
protected:
    // A file under the test folder, named in UTF-8.
    fs::path writeNamed(const std::string& name, const std::string& content) {
        const fs::path path = dir_ / fromUtf8(name);
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
};

// Names in no single ANSI or OEM code page: Latin with umlauts, CJK, Cyrillic, an emoji
// (a surrogate pair in UTF-16), in folders so named too, and a password file so named.
TEST_F(WindowsNames, ABatchWithNamesOutsideTheCodePageGoesInAndComesBack) {
    const std::vector<std::string> names = {"Grüße 世界.txt", "Привет.bin", "naïve 😀 café",
                                            "日本語のファイル.data"};
    std::vector<std::string> inputs;
    for (std::size_t i = 0; i < names.size(); ++i) {
        inputs.push_back(utf8(
            writeNamed("Eingänge/" + names[i], "content " + std::to_string(i) + " " + names[i])));
    }
    const fs::path password = writeNamed("Пароль 密码.txt", "correct horse battery\n");
    const fs::path sealed = dir_ / fromUtf8("verschlüsselt 暗号");
    const fs::path opened = dir_ / fromUtf8("geöffnet 開く");
    fs::create_directories(sealed);
    fs::create_directories(opened);

    std::vector<std::string> encrypt = {"encrypt-files", "--to", utf8(sealed), "--password-file",
                                        utf8(password)};
    encrypt.insert(encrypt.end(), inputs.begin(), inputs.end());
    const ProcessResult enc = cli(encrypt);
    ASSERT_EQ(enc.exitStatus, 0) << enc.out << enc.err;
    std::string expected;
    std::vector<std::string> encrypted;
    for (std::size_t i = 0; i < names.size(); ++i) {
        encrypted.push_back(utf8(sealed / fromUtf8(names[i] + ".vextrel")));
        expected += "Success: " + utf8(dir_ / fromUtf8("Eingänge") / fromUtf8(names[i])) +
                    " encrypted and written to " + encrypted.back() + ".\n";
    }
    EXPECT_EQ(enc.out, expected);
    EXPECT_EQ(enc.err, "");

    std::vector<std::string> decrypt = {"decrypt-files", "--json",          "--to",
                                        utf8(opened),    "--password-file", utf8(password)};
    decrypt.insert(decrypt.end(), encrypted.begin(), encrypted.end());
    const ProcessResult dec = cli(decrypt);
    ASSERT_EQ(dec.exitStatus, 0) << dec.out << dec.err;
    std::string json = "[";
    for (const std::string& name : names) {
        std::string shown = utf8(opened / fromUtf8(name));
        std::string escaped;
        for (const char c : shown) {
            escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
        }
        json += (json.size() > 1 ? ", \"Success: " : "\"Success: ") + escaped + " written.\"";
    }
    EXPECT_EQ(dec.out, json + "]\n");
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(read(opened / fromUtf8(names[i])),
                  "content " + std::to_string(i) + " " + names[i]);
    }

    // The verification names the files, and a missing one, the same way.
    const std::string missing = utf8(sealed / fromUtf8("Ünbekannt.vextrel"));
    std::vector<std::string> verify = {"verify-files", "--password-file", utf8(password)};
    verify.insert(verify.end(), encrypted.begin(), encrypted.end());
    verify.push_back(missing);
    const ProcessResult ver = cli(verify);
    EXPECT_EQ(ver.exitStatus, 1) << ver.err;
    std::string verified;
    for (const std::string& file : encrypted) {
        verified += "Verified: " + file + "\n";
    }
    EXPECT_EQ(ver.out, verified + "*File not found: " + missing + "\n");
    EXPECT_EQ(ver.err, "");
}

// However a path is written, with a drive letter, "\" or "/" or both, the result lines name
// it with "\" only.
TEST_F(WindowsNames, PathsWithEitherSeparatorGiveLinesWithBackslashes) {
    const std::string folder = utf8(dir_);
    ASSERT_TRUE(folder.size() > 2 && folder[1] == ':') << "a drive letter: " << folder;
    std::string forward = folder;
    std::replace(forward.begin(), forward.end(), '\\', '/');
    writeNamed("Ordner ä/eins.txt", "one");
    writeNamed("Ordner ä/zwei.txt", "two");
    writeNamed("Ordner ä/drei.txt", "three");
    fs::create_directories(dir_ / "out");
    const ProcessResult r = cli({"encrypt-files", "--to", forward + "/out", "--password-file",
                                 utf8(passwordFile_), folder + "\\Ordner ä\\eins.txt",
                                 forward + "/Ordner ä/zwei.txt", forward + "/Ordner ä\\drei.txt"});
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    std::string expected;
    for (const char* name : {"eins.txt", "zwei.txt", "drei.txt"}) {
        expected += "Success: " + folder + "\\Ordner ä\\" + name + " encrypted and written to " +
                    folder + "\\out\\" + name + ".vextrel.\n";
    }
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.out.find('/'), std::string::npos);
    for (const char* name : {"eins.txt", "zwei.txt", "drei.txt"}) {
        EXPECT_TRUE(fs::exists(dir_ / "out" / (std::string(name) + ".vextrel"))) << name;
    }
}

// Every command ends each line it writes, on either stream, with "\n" alone.
TEST_F(WindowsNames, EveryCommandEndsItsLinesWithALineFeedAlone) {
    fs::create_directories(dir_ / "out");
    const fs::path input = write("note.txt", "a note");
    const std::string pw = utf8(passwordFile_);
    const ProcessResult enc = cli({"encrypt-text", "--password-file", pw}, "a text");
    ASSERT_EQ(enc.exitStatus, 0) << enc.err;
    const fs::path wrong = write("wrong.txt", "wrong password here");
    const std::vector<std::vector<std::string>> commands = {
        {"encrypt-text", "--password-file", pw},
        {"encrypt-text", "--json", "--password-file", pw},
        {"decrypt-text", "--password-file", pw},
        {"decrypt-text", "--password-file", utf8(wrong)},
        {"encrypt-files", "--to", utf8(dir_ / "out"), "--password-file", pw, utf8(input)},
        {"encrypt-files", "--to", utf8(dir_ / "out"), "--password-file", pw, utf8(input)},
        {"verify-files", "--json", "--password-file", pw, utf8(dir_ / "out" / "note.txt.vextrel")},
        {"decrypt-files", "--to", utf8(dir_ / "nowhere"), "--password-file", pw, "x.vextrel"},
        {"encrypt-files", "--to", utf8(dir_)},
        {"--help"},
        {"--version"},
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ProcessResult r = cli(args, args[0] == "decrypt-text" ? enc.out : "a text");
        EXPECT_FALSE(r.out.empty() && r.err.empty());
        EXPECT_EQ(r.out.find('\r'), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
        if (!r.err.empty()) {
            EXPECT_EQ(r.err.back(), '\n');
        }
    }
}

} // namespace
} // namespace vextrel
