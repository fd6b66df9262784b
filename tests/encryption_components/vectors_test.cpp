// The test vectors in tests/vectors/, each checked both ways: the engine decrypts the stored
// ciphertext to the plain text, and a writer given the vector's random choices (message seed,
// padding, chain seed) makes exactly the stored bytes. tests/vectors/README.md describes the
// files.
#include "format/base64.h"
#include "hex.h"
#include "test_files.h"
#include "text_ciphertext_reference.h"
#include "vextrel/file_engine.h"
#include "vextrel/gearbox.h"
#include "vextrel/messages.h"
#include "vextrel/text_engine.h"
#include "vextrel_file_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef VEXTREL_VECTORS_DIR
#error "VEXTREL_VECTORS_DIR names the folder of the test vectors"
#endif

namespace vextrel {
namespace {

namespace fs = std::filesystem;
using test::fromHex;
using test::toHex;

fs::path vectorsFolder() {
    return fs::path(VEXTREL_VECTORS_DIR);
}

// The cast to unsigned char is needed because std::isspace is undefined for negative values, which
// a plain char above 127 can be. readVector uses this for keys, for continued lines and to spot
// blank lines, but not for the first line of a value, whose spaces count.
std::string trimmed(std::string_view s) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!s.empty() && space(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && space(s.back())) {
        s.remove_suffix(1);
    }
    return std::string(s);
}

// Checks the whole string before converting, so a mistyped digit or a lost half byte stops the
// test with the key's name. An empty string passes both checks, which lets a vector hold an empty
// plain text.
std::vector<std::uint8_t> strictHex(const std::string& key, const std::string& hex) {
    const bool digits = std::all_of(hex.begin(), hex.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
    });
    if (!digits || hex.size() % 2 != 0) {
        throw std::runtime_error(key + " is not hex");
    }
    return fromHex(hex);
}

// One vector file: "key: value" lines; a line that begins with white space continues the value
// above it; blank lines and lines beginning with "#" are left out.
struct Vector {
    std::string name;
    std::string kind; // "text" or "file"
    std::string password;
    std::string seed;
    std::string padding;
    std::vector<std::uint8_t> chainSeed;
    std::vector<std::uint8_t> plain;
    std::string ciphertext;              // text: base64, one line
    std::vector<std::uint8_t> fileBytes; // file: the whole .vextrel file
};

// Works in two passes: the lines are gathered into a map, then each expected key is taken out of
// it, so whatever is left over is a key nobody knows. Every departure from the format throws.
Vector readVector(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::map<std::string, std::string> fields;
    std::string line, last;
    while (std::getline(in, line)) {
        // Binary mode leaves line ends as they are, so a file saved with CRLF would otherwise
        // carry a '\r' at the end of each value.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // The blank test comes first because front() on an empty line is undefined. Only a '#' in
        // the first column starts a comment; an indented one is joined to the value above.
        if (trimmed(line).empty() || line.front() == '#') {
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(line.front())) != 0) {
            if (last.empty()) {
                throw std::runtime_error("a continued line before any key");
            }
            // Pieces are joined with nothing between them, so "file: 0a1b" followed by "  2c3d"
            // gives "0a1b2c3d". Spaces at the break are lost, so a value whose spaces matter there
            // must stay on one line.
            fields[last] += trimmed(line);
            continue;
        }
        // Only the first colon splits the line: "password: a:b" gives the value "a:b".
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            throw std::runtime_error("no key in \"" + line + "\"");
        }
        last = trimmed(line.substr(0, colon));
        if (fields.contains(last)) {
            throw std::runtime_error(last + " given twice");
        }
        // The value is everything after ": " as it is, so a password may end in a space.
        std::string value = line.substr(colon + 1);
        // One space at most is dropped, so a value that begins with a space is written with two
        // after the colon.
        if (!value.empty() && value.front() == ' ') {
            value.erase(0, 1);
        }
        fields[last] = value;
    }
    // Taking a key also removes it, which the check for unknown keys below relies on. The value is
    // copied out before erase ends the iterator's life.
    const auto take = [&fields](const std::string& key) {
        const auto it = fields.find(key);
        if (it == fields.end()) {
            throw std::runtime_error("no " + key);
        }
        std::string value = it->second;
        fields.erase(it);
        return value;
    };

    Vector v;
    v.name = path.stem().string();
    v.kind = take("kind");
    v.password = take("password");
    v.seed = take("seed");
    v.padding = take("padding");
    v.chainSeed = strictHex("chain-seed", take("chain-seed"));
    // Equal answers mean both keys are there or neither is; exactly one must be given.
    if (fields.contains("plain") == fields.contains("plain-hex")) {
        throw std::runtime_error("one of plain and plain-hex");
    }
    if (fields.contains("plain")) {
        const std::string plain = take("plain");
        v.plain.assign(plain.begin(), plain.end());
    } else {
        v.plain = strictHex("plain-hex", take("plain-hex"));
    }
    // Only the key that belongs to the kind is taken, so a text vector that also has a "file" key
    // is refused below as having an unknown key.
    if (v.kind == "text") {
        v.ciphertext = take("ciphertext");
    } else if (v.kind == "file") {
        v.fileBytes = strictHex("file", take("file"));
    } else {
        throw std::runtime_error("kind is neither text nor file");
    }
    if (!fields.empty()) {
        throw std::runtime_error("unknown key " + fields.begin()->first);
    }
    // The padding limit is what fits in the single length byte that the text lead-in starts with.
    if (v.seed.size() != kMessageSeedLength || v.chainSeed.size() != kChainSeedSize ||
        v.padding.size() > 255) {
        throw std::runtime_error("a seed, chain seed or padding of the wrong length");
    }
    return v;
}

std::vector<fs::path> vectorFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(vectorsFolder())) {
        if (entry.path().extension() == ".vector") {
            files.push_back(entry.path());
        }
    }
    // The order of a directory listing is unspecified; sorting keeps the order of the tests
    // steady.
    std::sort(files.begin(), files.end());
    return files;
}

// GoogleTest refuses punctuation such as '-' or '.' in these names. They must also be unique, so
// files "a-b.vector" and "a_b.vector" would clash, both giving "a_b".
std::string testName(const ::testing::TestParamInfo<fs::path>& info) {
    std::string name = info.param.stem().string();
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
    return name;
}

// Reads its vector and derives the password hash afresh for each test, so a malformed file fails
// under its own name and no test sees a hash another has wiped.
class Vectors : public ::testing::TestWithParam<fs::path> {
protected:
    void SetUp() override {
        vector_ = readVector(GetParam());
        hash_ = Gearbox().basicPasswordHash(std::string_view(vector_.password));
    }
    std::string plainText() const { return {vector_.plain.begin(), vector_.plain.end()}; }

    Vector vector_;
    SecureBytes hash_;
};

// The tests below branch on the kind and would pass without ever entering a branch that has no
// vector.
TEST(VectorsFolder, HoldsTextAndFileVectors) {
    std::set<std::string> kinds;
    for (const fs::path& file : vectorFiles()) {
        kinds.insert(readVector(file).kind);
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"file", "text"})) << vectorsFolder();
}

TEST_P(Vectors, DecryptToThePlainText) {
    if (vector_.kind == "text") {
        TextArguments arguments{hash_, vector_.ciphertext};
        const TextResult result = TextEngine().textDecryptor(arguments);
        EXPECT_EQ(result, (TextResult{std::string(kVerdictSuccess), plainText()}));
        EXPECT_TRUE(std::all_of(arguments.passwordHash.begin(), arguments.passwordHash.end(),
                                [](std::uint8_t b) { return b == 0; }))
            << "password hash not wiped";
        return;
    }
    test::TempFolder folder;
    const fs::path source = folder.path() / "vector.bin.vextrel";
    const fs::path target = folder.path() / "vector.bin";
    test::writeFile(source, vector_.fileBytes);
    EXPECT_EQ(FileEngine().chunkDecryptor(hash_.span(), source, target),
              std::string(kSuccessLead) + FileEngine::displayPath(target) + " written.");
    // Stops here when nothing was written, before the read below. Comparing as hex keeps a
    // mismatch in binary data readable.
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(toHex(test::readFile<std::vector<std::uint8_t>>(target)), toHex(vector_.plain));
}

// The vector's random choices, put where an encryption puts them, give its bytes exactly.
TEST_P(Vectors, EncryptWithItsRandomChoicesToTheStoredBytes) {
    if (vector_.kind == "text") {
        // The lead-in is the padding's length, the padding, then the chain seed: padding "pad"
        // gives 3, 'p', 'a', 'd' and the seed's bytes. readVector's limit of 255 keeps the cast
        // from losing anything.
        std::vector<std::uint8_t> leadIn{static_cast<std::uint8_t>(vector_.padding.size())};
        leadIn.insert(leadIn.end(), vector_.padding.begin(), vector_.padding.end());
        leadIn.insert(leadIn.end(), vector_.chainSeed.begin(), vector_.chainSeed.end());
        const test::TextCiphertextParts parts =
            test::forgeTextParts(hash_.span(), vector_.seed, leadIn, vector_.plain, kStreamSteps);
        // Each part is encoded by itself, so '=' may stand in the middle of the text. Encoding the
        // joined bytes would give another string whenever the header's or body's length is not a
        // multiple of 3.
        EXPECT_EQ(encodeBase64(parts.header) + encodeBase64(parts.body) + encodeBase64(parts.check),
                  vector_.ciphertext);
        return;
    }
    test::FileRecipe recipe;
    recipe.seed = vector_.seed;
    recipe.padding = vector_.padding;
    // std::copy checks no bounds; it relies on readVector having held the seed to kChainSeedSize
    // bytes.
    std::copy(vector_.chainSeed.begin(), vector_.chainSeed.end(), recipe.chainSeed.begin());
    recipe.body = vector_.plain;
    recipe.plainLength = static_cast<std::int64_t>(vector_.plain.size());
    EXPECT_EQ(toHex(test::encodeFile(recipe, hash_.span(), kStreamSteps)),
              toHex(vector_.fileBytes));
}

// Each .vector file in the folder becomes two tests, one for each TEST_P above, so adding a vector
// needs no change here.
INSTANTIATE_TEST_SUITE_P(Folder, Vectors, ::testing::ValuesIn(vectorFiles()), testName);

} // namespace
} // namespace vextrel
