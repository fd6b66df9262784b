// A batch run again after an interruption: a script tells the files already there (status 4)
// from a failure (status 1) by the exit status alone.
#include "cli_fixture.h"
#include "cli_run.h"
#include "vextrel/messages.h"

#include <gtest/gtest.h>

#include <set>

namespace vextrel {
namespace {

namespace fs = std::filesystem;
using test::CliTest;
using test::ProcessResult;

// Gives each test two real encrypted files, a.txt.vextrel and b.txt.vextrel in "encrypted", made
// by the CLI itself with the fixture's password file. The decrypting rows read these, and the
// encrypting rows read the plain a.txt and b.txt left beside that folder.
class CliRerun : public CliTest {
protected:
    void SetUp() override {
        // The base goes first: it creates dir_ and passwordFile_, which the lines below use.
        CliTest::SetUp();
        fs::create_directories(dir_ / "encrypted");
        const ProcessResult made =
            cli({"encrypt-files", "--to", (dir_ / "encrypted").string(), "--password-file",
                 passwordFile_.string(), write("a.txt", "first").string(),
                 write("b.txt", "second").string()});
        // A fatal failure in SetUp keeps the test body from running, so no row is judged on
        // ciphertexts that were never made.
        ASSERT_EQ(made.exitStatus, 0) << made.out << made.err;
    }
};

TEST_F(CliRerun, TargetsAlreadyThereGiveTheirOwnStatus) {
    struct Case {
        const char* what;
        bool encrypt;
        // Always the plain names, also when decrypting; targetOf turns them into the name on disk.
        std::set<std::string> there; // inputs whose target is in the folder before the run
        bool missingInput;           // a third input that does not exist
        int exitStatus;
    };
    // Each situation runs in both directions. The expected statuses rank the outcomes: a missing
    // input gives 1 even beside a target already there, one such target gives 4 even beside a file
    // written, and 0 needs every file written.
    const std::vector<Case> cases = {
        {"every target there", true, {"a.txt", "b.txt"}, false, 4},
        {"every target there", false, {"a.txt", "b.txt"}, false, 4},
        {"one there, one written", true, {"a.txt"}, false, 4},
        {"one there, one written", false, {"b.txt"}, false, 4},
        {"one there, one input not found", true, {"a.txt"}, true, 1},
        {"one there, one input not found", false, {"a.txt"}, true, 1},
        {"none there", true, {}, false, 0},
        {"none there", false, {}, false, 0},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.encrypt ? ", encrypting" : ", decrypting"));
        // A new folder per row, out0 to out7, so that a target written by one row is not found
        // already there by the next.
        const fs::path out = dir_ / ("out" + std::to_string(run++));
        fs::create_directories(out);
        std::vector<std::string> args = {c.encrypt ? "encrypt-files" : "decrypt-files", "--to",
                                         out.string(), "--password-file", passwordFile_.string()};
        std::vector<std::string> inputs = {"a.txt", "b.txt"};
        if (c.missingInput) {
            inputs.push_back("missing.txt");
        }
        for (const std::string& input : inputs) {
            args.push_back(c.encrypt ? (dir_ / input).string()
                                     : (dir_ / "encrypted" / (input + ".vextrel")).string());
        }
        // Encrypting a.txt gives a.txt.vextrel, and decrypting a.txt.vextrel gives a.txt back.
        const auto targetOf = [&](const std::string& input) {
            return out / (c.encrypt ? input + ".vextrel" : input);
        };
        for (const std::string& input : c.there) {
            // The temporary stream closes at the end of this statement, so the text is on disk
            // before the CLI starts. It also marks the file, to show later that the run left it
            // alone.
            std::ofstream(targetOf(input)) << "already here";
        }

        const ProcessResult r = cli(args);
        EXPECT_EQ(r.exitStatus, c.exitStatus) << r.out << r.err;
        const std::vector<std::string> lines = linesOf(r.out);
        // Must stop the test on a mismatch: the loop below pairs line i with input i and would
        // index past the end.
        ASSERT_EQ(lines.size(), inputs.size()) << r.out;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const std::string& line = lines[i];
            if (c.there.contains(inputs[i])) {
                const std::string_view lead =
                    c.encrypt ? kEncryptTargetExistsLead : kDecryptTargetExistsLead;
                EXPECT_TRUE(line.starts_with(lead)) << line;
                EXPECT_EQ(read(targetOf(inputs[i])), "already here");
            } else if (inputs[i] == "missing.txt") {
                EXPECT_TRUE(line.starts_with("*")) << line;
            } else {
                EXPECT_TRUE(line.starts_with(kSuccessLead)) << line;
                EXPECT_TRUE(fs::exists(targetOf(inputs[i])));
            }
        }
    }
}

// Lines a run cannot be made to give on demand: a name taken while its output was written,
// and a re-run stopped again. Neither is "already there".
TEST(CliBatchStatus, OnlyTargetsThereBeforeTheWorkAreAlreadyThere) {
    const std::string encryptThere = std::string(kEncryptTargetExistsLead) + "/out/a.vextrel";
    const std::string decryptThere = std::string(kDecryptTargetExistsLead) + "/out/a.";
    // Opens with the same lead as decryptThere, so the lead alone cannot settle the status; what
    // differs is the part naming where the complete output was kept.
    const std::string takenDuringTheRun = std::string(kDecryptTargetExistsLead) + "/out/b." +
                                          std::string(kCompleteOutputKeptAs) +
                                          "/out/.b.vextrel-partial)";
    const std::string cancelled = std::string(kCancelledLead) + "/in/c";
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int exitStatus;
    };
    const std::vector<Case> cases = {
        {"there, encrypting", {encryptThere}, cli::kExitAlreadyThere},
        {"there, decrypting", {decryptThere, "Success: /in/b"}, cli::kExitAlreadyThere},
        {"taken during the run", {takenDuringTheRun}, cli::kExitEngineFailure},
        {"there, and taken during the run",
         {decryptThere, takenDuringTheRun},
         cli::kExitEngineFailure},
        {"there, then stopped", {encryptThere, cancelled}, cli::kExitEngineFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Called directly on made-up lines, with no process or files behind them.
        EXPECT_EQ(cli::fileBatchStatus(c.lines), c.exitStatus);
    }
}

} // namespace
} // namespace vextrel
