/*
 * Decrypts files with FileEngine and checks both the result line and what is left on disk. Most
 * inputs come from encodeFile, a separate model of the format, and are then cut, changed or given
 * a false length; one is written by the engine itself. The layout behind the offsets is a 64-byte
 * seed field, a lead-in block of 25 bytes plus padding, the body, and a 32-byte check value. There
 * are three outcomes: a good file appears under the target name, one that fails the check is kept
 * under marked(target), and one that breaks off too early or has a malformed seed field leaves no
 * output.
 */
#include "file_test_fixture.h"
#include "format/header_mask.h"
#include "hex.h"
#include "vextrel/file_engine.h"
#include "vextrel_file_reference.h"

#include <gtest/gtest.h>

#include <limits>

namespace vextrel {
namespace {

using namespace test;

// 64 ASCII characters, so the text fills the 64-byte seed field exactly.
constexpr std::string_view kSeed =
    "Q3tVw8ZpXy2LmN0aBcDeFgHiJkLmNoPqRsTuVwXyZ0123456789abcdefghijklm";

// Files made by the plain model, so sizes, padding and the stored length can be chosen.
class FileDecryptor : public FileTest {
protected:
    // A consistent recipe with fixed contents, so a failure can be repeated. The stored length
    // equals the body size until a test overwrites it.
    FileRecipe recipe(std::size_t bodySize, std::size_t paddingLength) const {
        FileRecipe r;
        r.seed = std::string(kSeed);
        r.padding = std::string(paddingLength, 'p');
        for (std::size_t i = 0; i < r.chainSeed.size(); ++i) {
            r.chainSeed[i] = static_cast<std::uint8_t>(0xA0 + i);
        }
        r.body = patternBytes(bodySize, 7);
        r.plainLength = static_cast<std::int64_t>(bodySize);
        return r;
    }
    fs::path writeEncrypted(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const fs::path path = in() / name;
        writeFile(path, bytes);
        return path;
    }
    // Returns the engine's result line. The default password is the one the tests encrypt with.
    std::string decrypt(const fs::path& input, const fs::path& target,
                        std::string_view password = "correct horse") const {
        // The hash is a temporary that lives until the call returns, which is as long as the span
        // into it is needed.
        return engine_.chunkDecryptor(hash(password).span(), input, target);
    }
    static SecureBytes hash(std::string_view password) { return hashOf(password); }

    // Its settings must agree with the kShortSteps given to encodeFile, or files from the model
    // would not decrypt.
    FileEngine engine_{quickOptions(), quickTuning()};
};

// A wrong password is noticed by the check at the end, when the output has already been written.
// That output is kept under the marked name, so nothing wrong stands under the final one.
TEST_F(FileDecryptor, WrongPasswordGivesTheFailureLineAndLeavesTheOutput) {
    const fs::path input = makeInput("letter.txt", 3000);
    const fs::path encrypted = out() / "letter.txt.vextrel";
    ASSERT_EQ(engine_.chunkEncryptor(hash("correct horse").span(), input, encrypted),
              encryptedLine(input, encrypted));
    const fs::path target = out() / "letter.txt";
    EXPECT_EQ(decrypt(encrypted, target, "wrong horse"), checkFailedLine(marked(target)));
    EXPECT_TRUE(fs::is_regular_file(marked(target)));
    EXPECT_FALSE(fs::exists(target));
}

struct SplitCase {
    std::size_t fileSize;
    const char* what;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.fileSize << " bytes: " << c.what;
}

class CheckValuePlacement : public FileDecryptor,
                            public ::testing::WithParamInterface<SplitCase> {};

// The stored check value is the file's last 32 bytes wherever the 10,000,000-byte reads end.
TEST_P(CheckValuePlacement, DecryptsWithTheSuccessLine) {
    // 121 is 64 for the seed field, 25 for the lead-in and 32 for the check value. For a file of
    // 10,000,010 bytes the body is 9,999,889 bytes and the check value starts at 9,999,978, which
    // leaves 22 of its bytes in the first read and 10 in the second.
    const std::size_t body = GetParam().fileSize - 121; // no padding
    const FileRecipe r = recipe(body, 0);
    const std::vector<std::uint8_t> file = encodeFile(r, hash("correct horse").span(), kShortSteps);
    ASSERT_EQ(file.size(), GetParam().fileSize);
    const fs::path input = writeEncrypted("split.vextrel", file);
    const fs::path target = out() / "split";
    EXPECT_EQ(decrypt(input, target), decryptedLine(target));
    EXPECT_TRUE(readFile(target) == r.body);
}

INSTANTIATE_TEST_SUITE_P(
    ChunkEnds, CheckValuePlacement,
    ::testing::Values(SplitCase{10'000'010, "22 bytes in the first chunk, 10 in the second"},
                      SplitCase{10'000'032, "the second chunk holds just the check value"},
                      SplitCase{10'000'000, "the first chunk ends with the check value"}),
    [](const auto& p) { return "file_" + std::to_string(p.param.fileSize); });

TEST_F(FileDecryptor, OneChangedBodyByteChangesJustThatOutputByte) {
    const FileRecipe r = recipe(2000, 10);
    std::vector<std::uint8_t> file = encodeFile(r, hash("correct horse").span(), kShortSteps);
    // Skips the seed field, the lead-in and its 10 padding bytes to reach body byte 700, at offset
    // 799 of the file.
    file[64 + 25 + 10 + 700] ^= 0x01;
    const fs::path target = out() / "changed";
    EXPECT_EQ(decrypt(writeEncrypted("changed.vextrel", file), target),
              checkFailedLine(marked(target)));
    const std::vector<std::uint8_t> plain = readFile(marked(target));
    ASSERT_EQ(plain.size(), r.body.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // Works both ways: byte 700 must differ, and the others must not.
        EXPECT_EQ(plain[i] != r.body[i], i == 700) << "at " << i;
    }
}

TEST_F(FileDecryptor, AppendedBytesLeaveTheOutputWholeAndFailTheCheck) {
    const FileRecipe r = recipe(2000, 10);
    std::vector<std::uint8_t> file = encodeFile(r, hash("correct horse").span(), kShortSteps);
    // The last 32 bytes now begin five bytes too late, so the wrong value is taken as the check
    // value. The stored length still ends the output after 2000 bytes.
    file.insert(file.end(), {1, 2, 3, 4, 5});
    const fs::path target = out() / "appended";
    EXPECT_EQ(decrypt(writeEncrypted("appended.vextrel", file), target),
              checkFailedLine(marked(target)));
    EXPECT_TRUE(readFile(marked(target)) == r.body);
}

// A way to spoil a good file of 641 bytes: 64 of seed field, 45 of lead-in, 500 of body and 32 of
// check value.
struct BrokenCase {
    const char* name;
    std::size_t keep;    // bytes of a good file kept (0: all)
    bool spoilSeedField; // first 64 bytes unmask to malformed UTF-8
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

class BrokenFile : public FileDecryptor, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenFile, GivesTheProcessFailedLine) {
    const BrokenCase& c = GetParam();
    std::vector<std::uint8_t> file =
        encodeFile(recipe(500, 20), hash("correct horse").span(), kShortSteps);
    if (c.keep > 0) {
        file.resize(c.keep);
    }
    if (c.spoilSeedField) {
        for (std::size_t i = 0; i < 64; ++i) {
            // Taking the mask off gives 0xFF in all 64 places, a byte that does not occur in
            // UTF-8.
            file[i] = static_cast<std::uint8_t>(0xFF ^ kHeaderMask[i]);
        }
    }
    const fs::path input = writeEncrypted(std::string(c.name) + ".vextrel", file);
    const fs::path target = out() / c.name;
    // Just the start of the line is compared, so text that follows it is left open.
    EXPECT_TRUE(startsWith(decrypt(input, target), decryptFailedLine(input)));
    // Nothing under the final name, and no empty output under any other.
    EXPECT_TRUE(fs::is_empty(out()));
}

// With 20 bytes of padding the lead-in is 45 bytes long. Offset 64 + 30 falls inside it; at 64 +
// 45 it is complete, but no check value follows.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenFile,
                         ::testing::Values(BrokenCase{"sixty_three_bytes", 63, false},
                                           BrokenCase{"seed_field_not_utf8", 0, true},
                                           BrokenCase{"just_the_seed_field", 64, false},
                                           BrokenCase{"ends_inside_the_lead_in", 64 + 30, false},
                                           BrokenCase{"ends_right_after_the_lead_in", 64 + 45,
                                                      false}),
                         [](const auto& p) { return std::string(p.param.name); });

// The padding length is taken as it comes: 255, more than a writer ever uses, is read past
// when the file holds it, and fails the file when it does not.
TEST_F(FileDecryptor, APaddingLengthOf255IsTakenAsItComes) {
    const FileRecipe r = recipe(400, 255);
    const std::vector<std::uint8_t> file = encodeFile(r, hash("correct horse").span(), kShortSteps);
    const fs::path target = out() / "padded";
    EXPECT_EQ(decrypt(writeEncrypted("padded.vextrel", file), target), decryptedLine(target));
    EXPECT_TRUE(readFile(target) == r.body);

    // The lead-in needs 25 + 255 = 280 bytes, and the cut leaves 200 of them.
    const std::vector<std::uint8_t> cut(file.begin(), file.begin() + 64 + 200);
    const fs::path cutInput = writeEncrypted("cut.vextrel", cut);
    const fs::path cutTarget = out() / "cut";
    EXPECT_TRUE(startsWith(decrypt(cutInput, cutTarget), decryptFailedLine(cutInput)));
    EXPECT_FALSE(fs::exists(cutTarget));
}

// Random bytes almost never unmask to a well-formed seed field: no output is made. Behind a
// well-formed one they decipher to an arbitrary lead-in block, and the check fails.
TEST_F(FileDecryptor, RandomBytes) {
    // patternBytes is given fixed arguments, so the noise does not change from run to run.
    const std::vector<std::uint8_t> noise = patternBytes(5000, 99);
    const fs::path input = writeEncrypted("noise.vextrel", noise);
    const fs::path target = out() / "noise";
    EXPECT_TRUE(startsWith(decrypt(input, target), decryptFailedLine(input)));
    EXPECT_FALSE(fs::exists(target));

    std::vector<std::uint8_t> behindSeed = seedField(std::string(kSeed));
    behindSeed.insert(behindSeed.end(), noise.begin(), noise.end());
    const fs::path seeded = writeEncrypted("seeded-noise.vextrel", behindSeed);
    const fs::path seededTarget = out() / "seeded-noise";
    EXPECT_EQ(decrypt(seeded, seededTarget), checkFailedLine(marked(seededTarget)));
    // An upper bound, as the padding length is itself noise. The shortest lead-in is 25 bytes, so
    // of 5064 bytes at most 4975 can be output.
    EXPECT_LE(fs::file_size(marked(seededTarget)), behindSeed.size() - 64 - 25);
}

// outputSize 0 stands for the rest of the file, so a case that expects an empty output cannot be
// written this way.
struct ForgedCase {
    const char* name;
    std::int64_t plainLength;
    std::size_t outputSize; // 0: everything after the lead-in block
};

void PrintTo(const ForgedCase& c, std::ostream* os) {
    *os << c.name;
}

class ForgedLength : public FileDecryptor, public ::testing::WithParamInterface<ForgedCase> {};

// A stored length the body does not match is no error: the output runs to that length or to
// the end of the file, and the check fails.
TEST_P(ForgedLength, DecipherAsFarAsTheLengthOrTheFileGoes) {
    const ForgedCase& c = GetParam();
    FileRecipe r = recipe(3000, 5);
    // Set after recipe(), which has stored the true length of 3000.
    r.plainLength = c.plainLength;
    const std::vector<std::uint8_t> file = encodeFile(r, hash("correct horse").span(), kShortSteps);
    const fs::path target = out() / c.name;
    EXPECT_EQ(decrypt(writeEncrypted(std::string(c.name) + ".vextrel", file), target),
              checkFailedLine(marked(target)));
    const std::vector<std::uint8_t> plain = readFile(marked(target));
    // The lead-in is 25 + 5 = 30 bytes. For a file of 3126 bytes the rest is 3032: the body and
    // the 32 bytes of the check value, deciphered as if they belonged to it.
    const std::size_t expected = c.outputSize > 0 ? c.outputSize : file.size() - 64 - 30;
    ASSERT_EQ(plain.size(), expected);
    // Compares no further than the body reaches: 3000 bytes for an output of 3001, ten for an
    // output of ten. What comes from the check value is not looked at.
    EXPECT_TRUE(std::equal(plain.begin(),
                           plain.begin() + static_cast<long>(std::min(expected, r.body.size())),
                           r.body.begin()));
}

// Zero and negative lengths run to the end of the file, as do those beyond it. 3001 takes one byte
// of the check value along, and ten stops inside the body.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ForgedLength,
    ::testing::Values(ForgedCase{"minus_one", -1, 0}, ForgedCase{"zero", 0, 0},
                      ForgedCase{"most_negative", std::numeric_limits<std::int64_t>::min(), 0},
                      ForgedCase{"largest", std::numeric_limits<std::int64_t>::max(), 0},
                      ForgedCase{"far_beyond_the_file", std::int64_t{1} << 40, 0},
                      ForgedCase{"one_past_the_body", 3001, 3001}, ForgedCase{"ten", 10, 10}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace vextrel
