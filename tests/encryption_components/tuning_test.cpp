// Every speed-up make bench can turn off is a speed-up only: with any one of them off, the
// engines read and write exactly the formats they do with all on.
#include "file_test_fixture.h"
#include "support/tuning.h"
#include "vextrel/text_engine.h"
#include "vextrel_file_reference.h"

#include <gtest/gtest.h>

namespace vextrel {
namespace {

using namespace test;

struct Switch {
    const char* name;
    bool Tuning::*field;
};

void PrintTo(const Switch& s, std::ostream* os) {
    *os << s.name;
}

class OneSpeedUpOff : public FileTest, public ::testing::WithParamInterface<Switch> {
protected:
    void SetUp() override {
        FileTest::SetUp();
        Tuning off;
        off.*(GetParam().field) = false;
        setTuning(off);
    }
    void TearDown() override {
        setTuning(Tuning{});
        FileTest::TearDown();
    }
};

TEST_P(OneSpeedUpOff, KeepsBothFormats) {
    // A file made by the format's model with the product's stream length decrypts.
    FileRecipe r;
    r.seed = "TuningTestSeed0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
    r.padding = "pad";
    r.body = patternBytes(3000, 5);
    r.plainLength = static_cast<std::int64_t>(r.body.size());
    const SecureBytes hash = hashOf("correct horse");
    const fs::path modelled = in() / "modelled.bin.vextrel";
    writeFile(modelled, encodeFile(r, hash.span(), kStreamSteps));
    EXPECT_EQ(FileEngine().chunkDecryptor(hash.span(), modelled, out() / "modelled.bin"),
              decryptedLine(out() / "modelled.bin"));
    EXPECT_TRUE(readFile(out() / "modelled.bin") == r.body);

    // A file over several chunks and stream generations comes back as it was, and the model
    // reads what the engine wrote.
    FileEngineTuning tuning = quickTuning();
    tuning.chunkSize = 700'000;
    const fs::path plain = makeInput("plain.bin", 1'500'000);
    const fs::path sealed = out() / "plain.bin.vextrel";
    ASSERT_EQ(FileEngine(quickOptions(), tuning).chunkEncryptor(hash.span(), plain, sealed),
              encryptedLine(plain, sealed));
    EXPECT_TRUE(decodeFile(readFile(sealed), hash.span(), kShortSteps).recipe.body ==
                readFile(plain));
    const fs::path back = root_ / "back.bin";
    EXPECT_EQ(FileEngine(quickOptions(), tuning).chunkDecryptor(hash.span(), sealed, back),
              decryptedLine(back));
    EXPECT_TRUE(readFile(back) == readFile(plain));

    // A text of more than one slice of the pass.
    const std::string text(1'600'000, 'q');
    TextArguments encrypt{hashOf("correct horse"), text};
    const TextResult cipher = TextEngine().textEncryptor(encrypt);
    ASSERT_EQ(cipher.size(), 2u);
    TextArguments decrypt{hashOf("correct horse"), cipher[1]};
    const TextResult result = TextEngine().textDecryptor(decrypt);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0], kVerdictSuccess);
    EXPECT_TRUE(result[1] == text);
}

INSTANTIATE_TEST_SUITE_P(Switches, OneSpeedUpOff,
                         ::testing::Values(Switch{"chain_trades", &Tuning::chainTrades},
                                           Switch{"huge_pages", &Tuning::hugePages},
                                           Switch{"writeback_kicks", &Tuning::writebackKicks}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace vextrel
