/*
 * Checks that verifying an encrypted file reaches the same verdict as decrypting it without
 * leaving output, and that a batch verification wipes its arguments however it ends. Both tests
 * first encrypt an input inside the fixture's "in" folder, then pass the result to the engine and
 * compare the complete returned lines. The "out" folder stays untouched until the last step of the
 * first test, so that its emptiness can be checked.
 */
#include "file_test_fixture.h"
#include "format/file_format.h"
#include "vextrel/file_engine.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vextrel {
namespace {

using namespace test;

class FileVerifier : public FileTest {
protected:
    static std::string verifiedLine(const fs::path& file) {
        return std::string(kVerifiedLead) + shown(file);
    }
    // Shares its lead with checkFailedLine but has no "written" and no warning about a garbage
    // output file, as a verification leaves none.
    static std::string verifyFailedLine(const fs::path& file) {
        return std::string(kCheckFailedLead) + shown(file) +
               " has failed a check.  The password was wrong, the file has been tampered "
               "with, or some of the expected data was corrupted.";
    }

    FileEngine engine_{quickOptions(), quickTuning()};
};

// The verdict is the decryption's, also where the check value and the changed byte lie in
// the second chunk of a read; and nothing is written.
TEST_F(FileVerifier, GivesTheDecryptionsVerdictWithoutWritingAnything) {
    const SecureBytes hash = hashOf("correct horse");
    const fs::path input = makeInput("archive.bin", kChunkSize + 10);
    const fs::path encrypted = in() / "archive.bin.vextrel";
    ASSERT_EQ(engine_.chunkEncryptor(hash.span(), input, encrypted),
              encryptedLine(input, encrypted));
    EXPECT_EQ(engine_.chunkVerifier(hash.span(), encrypted), verifiedLine(encrypted));

    std::vector<std::uint8_t> bytes = readFile(encrypted);
    // The XOR flips one bit, so the byte is sure to differ from the original.
    bytes[kChunkSize + 3] ^= 0x40;
    const fs::path tampered = in() / "tampered.bin.vextrel";
    writeFile(tampered, bytes);
    EXPECT_EQ(engine_.chunkVerifier(hash.span(), tampered), verifyFailedLine(tampered));
    EXPECT_EQ(engine_.chunkVerifier(hashOf("wrong horse").span(), encrypted),
              verifyFailedLine(encrypted));
    // Has to run before the decryption below, which puts its failed output into this folder under
    // the marked name.
    EXPECT_TRUE(fs::is_empty(out()));
    EXPECT_EQ(engine_.chunkDecryptor(hash.span(), tampered, out() / "tampered.bin"),
              checkFailedLine(marked(out() / "tampered.bin")));
}

TEST_F(FileVerifier, ArgumentsAreClearedOnEveryWayOut) {
    const SecureBytes hash = hashOf("correct horse");
    const fs::path input = makeInput("note.txt", 500);
    const fs::path encrypted = in() / "note.txt.vextrel";
    ASSERT_EQ(engine_.chunkEncryptor(hash.span(), input, encrypted),
              encryptedLine(input, encrypted));
    const fs::path loop = in() / "loop";
    // A link to itself is the one input whose checks fail with a file-system error.
    const bool loopMade = makeSymlink(loop, loop);
    struct Case {
        const char* name;
        std::size_t hashSize;
        std::vector<fs::path> files;
        std::vector<std::string> lines;
    };
    // A hash of 63 bytes, one short of 64, gets a single line for the whole batch and no line for
    // its file.
    const std::vector<Case> cases = {
        {"batch",
         64,
         {encrypted, input},
         {verifiedLine(encrypted),
          "*File does not have the .vextrel extension, " + shown(input) + " is skipped."}},
        {"short hash", 63, {encrypted}, {std::string(kCatastrophicFailure)}},
        {"an input that cannot be checked",
         64,
         {encrypted, loop},
         {verifiedLine(encrypted),
          std::string(kCannotCheckLead) + "too many levels of symbolic links: " + shown(loop)}},
    };
    for (const Case& c : cases) {
        if (!loopMade && std::string_view(c.name) == "an input that cannot be checked") {
            continue;
        }
        SCOPED_TRACE(c.name);
        // The filler is non-zero, so the zeros found after the call can only come from the
        // clearing.
        SecureBytes given(c.hashSize);
        std::fill(given.begin(), given.end(), std::uint8_t{0x5A});
        if (c.hashSize == 64) {
            given = hash;
        }
        FileVerifyArguments args{given, c.files};
        EXPECT_EQ(engine_.verifier(args), c.lines);
        // The hash is zeroed in place and keeps its length. Without this check an emptied hash
        // would pass the next one, since all_of is true for an empty range.
        EXPECT_EQ(args.passwordHash.size(), c.hashSize);
        EXPECT_TRUE(std::all_of(args.passwordHash.begin(), args.passwordHash.end(),
                                [](std::uint8_t b) { return b == 0; }));
        EXPECT_TRUE(args.files.empty());
    }
    if (!loopMade) {
        GTEST_SKIP() << "the other cases passed; the file-system error case needs a link to "
                        "itself, which this system does not let the test make";
    }
}

} // namespace
} // namespace vextrel
