// verify-files: a backup and its password checked without a plain byte written anywhere.
#include "cli_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace vextrel {
namespace {

namespace fs = std::filesystem;
using test::CliTest;
using test::ProcessResult;

// Checks encrypted files with verify-files and compares the report line by line, then makes sure
// the test folder is just as it was. SetUp() encrypts a small and a large file into a backup
// folder, and damaged() derives broken copies from them. The test runs its table of cases through
// verify(), with the expected lines built by the functions at the top. Two calls of snapshot()
// enclose these runs, so whatever a case needs must be on disk before the first.
std::string verifiedLine(const fs::path& file) {
    return "Verified: " + file.string();
}
// A wrong password and a damaged file share this line: the check fails in the same way for both,
// and the report does not tell them apart.
std::string checkFailedLine(const fs::path& file) {
    return "*FAILURE: " + file.string() +
           " has failed a check.  The password was wrong, the file has been tampered with, or "
           "some of the expected data was corrupted.";
}
// Unlike a failed check, this answer depends on the length of the file alone.
std::string brokenLine(const fs::path& file) {
    return "*Decrypt process failed, " + file.string() +
           ". The file is too short to be an encrypted file.";
}

class CliVerify : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        fs::create_directories(dir_ / "plain");
        // Made beforehand because the program does not create a missing --to folder but fails the
        // whole batch.
        fs::create_directories(dir_ / "backup");
        // Past one 10,000,000-byte chunk, so the check spans chunk reads.
        std::string large(10'000'100, '\0');
        for (std::size_t i = 0; i < large.size(); ++i) {
            // 131 is odd, so i * 131 alone would repeat every 256 bytes. i / 977 shifts the values
            // by one after each 977 bytes, which breaks up that short cycle.
            large[i] = static_cast<char>(i * 131 + i / 977);
        }
        const fs::path small = write("plain/letter.txt", "Dear backup, are you whole?\n");
        const fs::path big = write("plain/photos.bin", large);
        const ProcessResult enc =
            cli({"encrypt-files", "--to", (dir_ / "backup").string(), "--password-file",
                 passwordFile_.string(), small.string(), big.string()});
        // A fatal failure in SetUp() keeps the test body from running, so no case works on files
        // that were never made.
        ASSERT_EQ(enc.exitStatus, 0) << enc.out << enc.err;
        letter_ = dir_ / "backup" / "letter.txt.vextrel";
        photos_ = dir_ / "backup" / "photos.bin.vextrel";
    }

    // Applies change to a copy in memory and writes that under a new name beside the originals.
    // The good file stays intact for the other cases.
    fs::path damaged(const std::string& name, const fs::path& from,
                     const std::function<void(std::string&)>& change) {
        std::string bytes = read(from);
        change(bytes);
        return write("backup/" + name, bytes);
    }

    // Every file under the test folder with its content.
    std::map<fs::path, std::string> snapshot() const {
        std::map<fs::path, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
            // Folders are entered with empty content, so a folder newly made by a run would show
            // up as well. The map sorts by path, which makes two snapshots comparable whatever
            // order the directory is read in.
            files[entry.path()] = entry.is_regular_file() ? read(entry.path()) : "";
        }
        return files;
    }

    ProcessResult verify(const fs::path& password, const std::vector<fs::path>& files) {
        std::vector<std::string> args = {"verify-files", "--password-file", password.string()};
        for (const fs::path& f : files) {
            args.push_back(f.string());
        }
        return cli(args);
    }

    fs::path letter_;
    fs::path photos_;
};

TEST_F(CliVerify, EachFileGetsItsLineAndNothingIsWritten) {
    const fs::path truncated =
        damaged("truncated.vextrel", photos_, [](std::string& b) { b.pop_back(); });
    // Flips one bit in the middle and keeps the length, so nothing but the check itself can notice
    // it.
    const fs::path tampered =
        damaged("tampered.vextrel", photos_, [](std::string& b) { b[b.size() / 2] ^= 0x01; });
    const fs::path appended =
        damaged("appended.vextrel", letter_, [](std::string& b) { b += "x"; });
    const fs::path stub = damaged("stub.vextrel", letter_, [](std::string& b) { b.resize(63); });
    // Longer than the right password and well above the minimum length, so it is accepted as a
    // password and fails only at the check.
    const fs::path wrong = write("wrong.txt", "correct horse battery staple\n");
    const fs::path notEncrypted = dir_ / "plain" / "letter.txt";

    struct Case {
        const char* what;
        fs::path password;
        std::vector<fs::path> files;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"good files",
         passwordFile_,
         {letter_, photos_},
         {verifiedLine(letter_), verifiedLine(photos_)}},
        // Under a wrong password a small file may also end inside the lead-in block its
        // garbled padding length announces; a large one always holds it.
        {"wrong password", wrong, {photos_}, {checkFailedLine(photos_)}},
        {"damaged files among good ones",
         passwordFile_,
         {truncated, letter_, tampered, appended, stub},
         {checkFailedLine(truncated), verifiedLine(letter_), checkFailedLine(tampered),
          checkFailedLine(appended), brokenLine(stub)}},
        {"inputs a decryption would not read",
         passwordFile_,
         {dir_ / "backup" / "gone.vextrel", notEncrypted},
         {"*File not found: " + (dir_ / "backup" / "gone.vextrel").string(),
          "*File does not have the .vextrel extension, " + notEncrypted.string() + " is skipped."}},
    };
    // Taken after the damaged copies and wrong.txt are written, or they would count as changes
    // made by a verification.
    const std::map<fs::path, std::string> before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessResult r = verify(c.password, c.files);
        const bool allVerified = std::all_of(c.lines.begin(), c.lines.end(), [](const auto& l) {
            return l.starts_with("Verified: ");
        });
        // One bad file is enough for status 1. The third case has one verified line among five and
        // expects 1, and its good file must still be reported.
        EXPECT_EQ(r.exitStatus, allVerified ? 0 : 1) << r.err;
        EXPECT_EQ(linesOf(r.out), c.lines);
        // Failed files are reported on standard output with the rest, so standard error stays
        // empty even at status 1.
        EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(snapshot(), before) << "a verification wrote or changed a file";
}

} // namespace
} // namespace vextrel
