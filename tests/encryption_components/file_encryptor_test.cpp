#include "file_test_fixture.h"
#include "vextrel/file_engine.h"
#include "vextrel_file_reference.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vextrel {
namespace {

using namespace test;

bool allInRandomAlphabet(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return kRandomAlphabet.find(c) != std::string_view::npos; });
}

struct LayoutCase {
    std::uint64_t size;
    std::vector<std::uint64_t> checkBlocks; // of the body, in order
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.size << " bytes";
}

class EncryptedLayout : public FileTest, public ::testing::WithParamInterface<LayoutCase> {};

// The engine's file, read back by the plain model of the format: every field, the check
// blocks, and the body at every position, whatever the chunks, runs and generations.
TEST_P(EncryptedLayout, MatchesTheFormatAndDecryptsBack) {
    const LayoutCase& c = GetParam();
    const fs::path input = makeInput("plain.bin", c.size);
    const fs::path target = out() / "plain.bin.vextrel";
    const SecureBytes hash = hashOf("correct horse");
    const FileEngine engine(quickOptions(), quickTuning());

    ASSERT_EQ(engine.chunkEncryptor(hash.span(), input, target), encryptedLine(input, target));

    const std::vector<std::uint8_t> file = readFile(target);
    const DecodedFile d = decodeFile(file, hash.span(), kShortSteps);
    const std::size_t n = d.recipe.padding.size();
    const std::uint64_t firstChunk = std::min<std::uint64_t>(c.size, 10'000'000);
    const std::uint64_t fill = firstChunk < 100 ? 100 - firstChunk : 0;
    EXPECT_GE(n, fill);
    EXPECT_LE(n, fill + 49);
    EXPECT_EQ(file.size(), c.size + n + 121);
    EXPECT_TRUE(allInRandomAlphabet(d.recipe.seed));
    EXPECT_TRUE(allInRandomAlphabet(d.recipe.padding));
    EXPECT_EQ(d.recipe.plainLength, static_cast<std::int64_t>(c.size));
    EXPECT_TRUE(d.recipe.body == readFile(input));
    EXPECT_EQ(bodyCheckBlocks(c.size), c.checkBlocks);
    EXPECT_EQ(d.storedCheck,
              referenceCheckValue(d.recipe.chainSeed, d.leadIn, d.recipe.body, c.checkBlocks));

    const fs::path back = out() / "back.bin";
    EXPECT_EQ(engine.chunkDecryptor(hash.span(), target, back), decryptedLine(back));
    EXPECT_TRUE(readFile(back) == readFile(input));
}

INSTANTIATE_TEST_SUITE_P(Sizes, EncryptedLayout,
                         ::testing::Values(LayoutCase{1, {1}}, LayoutCase{99, {99}},
                                           LayoutCase{100, {100}},
                                           LayoutCase{5'000'100, {5'000'100}},
                                           LayoutCase{5'000'101, {5'000'000, 101}},
                                           LayoutCase{10'000'000, {5'000'000, 5'000'000}},
                                           LayoutCase{10'000'001, {5'000'000, 5'000'001}},
                                           LayoutCase{10'000'050, {5'000'000, 5'000'050}}));

class FileEncryptor : public FileTest {
protected:
    // Encrypts input with one engine, reads the file with the plain model of the format
    // (streams of `steps`, check blocks of `block`), and decrypts it back with the other.
    static void expectFormatAndBack(const FileEngine& encryptor, const FileEngine& decryptor,
                                    const SecureBytes& hash, const fs::path& input,
                                    const fs::path& target, const fs::path& back, std::size_t steps,
                                    std::uint64_t block) {
        ASSERT_EQ(encryptor.chunkEncryptor(hash.span(), input, target),
                  encryptedLine(input, target));
        const std::vector<std::uint8_t> plain = readFile(input);
        const DecodedFile d = decodeFile(readFile(target), hash.span(), steps);
        EXPECT_TRUE(d.recipe.body == plain);
        EXPECT_EQ(d.storedCheck, referenceCheckValue(d.recipe.chainSeed, d.leadIn, d.recipe.body,
                                                     bodyCheckBlocks(plain.size(), block)));
        EXPECT_EQ(decryptor.chunkDecryptor(hash.span(), target, back), decryptedLine(back));
        EXPECT_TRUE(readFile(back) == plain);
        fs::remove(back);
        fs::remove(target);
    }
};

// Tests and fuzzing shrink the chunk and the check block so that small files cross their ends:
// the check blocks follow the option, and the chunk size changes nothing in the file, so a file
// written in small chunks decrypts in the product's chunks and the other way round.
TEST_F(FileEncryptor, ShrunkenChunksAndCheckBlocksKeepTheFormat) {
    const struct {
        std::uint64_t size;
        std::size_t chunk;
        std::uint64_t block;
    } cases[] = {
        {1'000, 344, 100},   // three chunks, the last block joined by a 100-byte tail
        {1'001, 344, 100},   // the remainder is 101 bytes: a block of its own
        {2'000, 500, 1},     // a block per byte but the last 100
        {2'000, 2'000, 700}, // the chunk is the whole file; two blocks, the tail joined
        {345, 10, 10'000},   // a chunk size below the least counts as 344
    };
    const SecureBytes hash = hashOf("correct horse");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.size << " bytes, chunk " << c.chunk << ", block " << c.block);
        const fs::path input = makeInput("plain.bin", c.size);
        const fs::path target = out() / "plain.bin.vextrel";
        FileEngineTuning small = quickTuning();
        small.chunkSize = c.chunk;
        small.checkBlockSize = c.block;
        FileEngineTuning productChunks = quickTuning();
        productChunks.checkBlockSize = c.block;

        const fs::path back = out() / "back.bin";
        expectFormatAndBack(FileEngine(quickOptions(), small),
                            FileEngine(quickOptions(), productChunks), hash, input, target, back,
                            kShortSteps, c.block);
        expectFormatAndBack(FileEngine(quickOptions(), productChunks),
                            FileEngine(quickOptions(), small), hash, input, target, back,
                            kShortSteps, c.block);
    }
}

// A file whose positions all lie in generation 0, in one chunk or several: the check blocks
// close where they should whatever runs the pass cuts, and the file matches the format and
// decrypts back.
TEST_F(FileEncryptor, APassInRunsKeepsTheFormat) {
    constexpr std::size_t kSteps = 20'000; // 1,279,968 usable bytes in a generation
    const struct {
        std::uint64_t size;
        std::size_t chunk;
        std::uint64_t block;
    } cases[] = {
        {300'001, kChunkSize, kCheckBlockSize}, // a run and a short one
        {1'200'050, kChunkSize, 100'000},       // blocks close inside runs
        {1'000'000, 400'000, 65'537},           // three chunks, the last short
        {1'279'000, 700'000, 100'000},          // two chunks
    };
    const SecureBytes hash = hashOf("correct horse");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.size << " bytes, chunk " << c.chunk << ", block " << c.block);
        const fs::path input = makeInput("plain.bin", c.size, 7);
        const fs::path target = out() / "plain.bin.vextrel";
        FileEngineTuning tuning = quickTuning(kSteps);
        tuning.chunkSize = c.chunk;
        tuning.checkBlockSize = c.block;
        const FileEngine engine(quickOptions(), tuning);
        expectFormatAndBack(engine, engine, hash, input, target, out() / "back.bin", kSteps,
                            c.block);
    }
}

// The one case at the real stream length: 16,000,000 bytes outlast generation 0.
TEST_F(FileEncryptor, SixteenMillionBytesUseASecondGenerationOfBothStreams) {
    constexpr std::uint64_t kSize = 16'000'000;
    const fs::path input = makeInput("big.bin", kSize);
    const fs::path target = out() / "big.bin.vextrel";
    const SecureBytes hash = hashOf("correct horse");
    FileEngineOptions options;
    options.pauseBetweenFiles = std::chrono::milliseconds(0);
    const FileEngine engine(options);

    ASSERT_EQ(engine.chunkEncryptor(hash.span(), input, target), encryptedLine(input, target));
    const std::vector<std::uint8_t> file = readFile(target);
    const std::vector<std::uint8_t> plain = readFile(input);
    const DecodedFile d = decodeFile(file, hash.span(), kStreamSteps);
    EXPECT_TRUE(d.recipe.body == plain);
    EXPECT_EQ(d.storedCheck, referenceCheckValue(d.recipe.chainSeed, d.leadIn, d.recipe.body,
                                                 {5'000'000, 5'000'000, 5'000'000, 1'000'000}));

    // Body byte 15,999,943 - n sits at cipher position 15,999,968: byte 32 of generation 1,
    // derived from the first 32 bytes of generation 0 of the same stream.
    const std::size_t n = d.recipe.padding.size();
    Gearbox g;
    const SubTableData sel0 = g.makeInitialCipherSubTableData(hash.span(), d.recipe.seed, "dec");
    const SecureBytes xor0 = g.makeInitialCipherXorData(hash.span(), d.recipe.seed);
    const SecureBytes sel1 =
        g.makeSubsequentCipherData(hash.span(), sel0.selectorStream.span().first(32));
    const SecureBytes xor1 = g.makeSubsequentCipherData(hash.span(), xor0.span().first(32));
    std::uint8_t byte = 0;
    Gearbox::decipherRun(&file[64 + 15'999'968], &byte, 1, &sel1[32], &xor1[32], sel0.tables);
    EXPECT_EQ(byte, plain[15'999'943 - n]);
    Gearbox::decipherRun(&file[64 + 15'999'967], &byte, 1, &sel0.selectorStream[15'999'999],
                         &xor0[15'999'999], sel0.tables);
    EXPECT_EQ(byte, plain[15'999'942 - n]);

    const fs::path back = out() / "big.bin";
    EXPECT_EQ(engine.chunkDecryptor(hash.span(), target, back), decryptedLine(back));
    EXPECT_TRUE(readFile(back) == plain);
}

TEST_F(FileEncryptor, TheSameInputTwiceGivesDifferentFiles) {
    const fs::path input = makeInput("same.txt", 500);
    const SecureBytes hash = hashOf("correct horse");
    const FileEngine engine(quickOptions(), quickTuning());
    ASSERT_EQ(engine.chunkEncryptor(hash.span(), input, out() / "a"),
              encryptedLine(input, out() / "a"));
    ASSERT_EQ(engine.chunkEncryptor(hash.span(), input, out() / "b"),
              encryptedLine(input, out() / "b"));
    const DecodedFile a = decodeFile(readFile(out() / "a"), hash.span(), kShortSteps);
    const DecodedFile b = decodeFile(readFile(out() / "b"), hash.span(), kShortSteps);
    EXPECT_NE(a.recipe.seed, b.recipe.seed);
    EXPECT_NE(a.recipe.chainSeed, b.recipe.chainSeed);
    EXPECT_TRUE(a.recipe.body == b.recipe.body);
}

TEST_F(FileEncryptor, ReadChunkReturnsUpToTenMillionBytesFromAPosition) {
    const fs::path input = makeInput("chunks.bin", 10'000'001);
    const std::vector<std::uint8_t> all = readFile(input);
    struct Case {
        std::uint64_t position;
        std::size_t size;
    };
    for (const Case c : {Case{0, 10'000'000}, Case{1, 10'000'000}, Case{9'999'999, 2},
                         Case{10'000'000, 1}, Case{10'000'001, 0}, Case{50'000'000, 0}}) {
        const SecureBytes chunk = FileEngine::readChunk(input, c.position);
        ASSERT_EQ(chunk.size(), c.size) << "at " << c.position;
        EXPECT_TRUE(
            std::equal(chunk.begin(), chunk.end(), all.begin() + static_cast<long>(c.position)))
            << "at " << c.position;
    }
    EXPECT_THROW(FileEngine::readChunk(in() / "missing", 0), std::exception);
}

} // namespace
} // namespace vextrel
