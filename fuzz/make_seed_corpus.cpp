// Writes the seed corpora of the fuzz targets into DIR/<target>/: valid inputs the fuzzer can
// mutate from and the hostile cases each decoder documents. The password hash and the stream
// lengths match the targets'. The corpora are committed; this only refreshes them.
#include "base64.h"
#include "hex.h"
#include "text_ciphertext_reference.h"
#include "vextrel/byte_views.h"
#include "vextrel/file_engine.h"
#include "vextrel/text_engine.h"
#include "vextrel_file_reference.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vextrel;
namespace fs = std::filesystem;

fs::path root;

const SecureBytes& hash() {
    static const SecureBytes h = Gearbox().basicPasswordHash(std::string_view("fuzz password"));
    return h;
}

void put(const std::string& target, const std::string& name, std::span<const std::uint8_t> bytes) {
    fs::create_directories(root / target);
    std::ofstream out(root / target / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void put(const std::string& target, const std::string& name, std::string_view text) {
    put(target, name, bytesOf(text));
}

std::string mixedText(std::size_t n) {
    static constexpr std::string_view units[] = {
        "a", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", " ", "\n"};
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i) {
        const auto u = units[i % std::size(units)];
        s += s.size() + u.size() <= n ? u : "x";
    }
    return "<" + s + ">";
}

std::vector<std::uint8_t> randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> bytes(n);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(rng());
    }
    return bytes;
}

std::string encryptText(std::size_t steps, const std::string& text) {
    TextArguments args{hash(), text};
    return TextEngine(steps).textEncryptor(args).at(1);
}

void textDecryptorSeeds() {
    const std::string t = "text_decryptor";
    constexpr std::size_t steps = 64;
    const std::string hello = encryptText(steps, "hello");
    put(t, "valid_hello", hello);
    put(t, "valid_mixed_500", encryptText(steps, mixedText(500)));
    put(t, "valid_two_check_blocks", encryptText(steps, mixedText(2'600)));
    put(t, "check_piece_replaced", hello.substr(0, hello.size() - 44) + std::string(43, 'A') + "=");
    put(t, "line_break_in_body", hello.substr(0, 100) + "\n" + hello.substr(100));
    put(t, "non_ascii_in_body", hello.substr(0, 100) + "\xc3\xa9" + hello.substr(101));
    put(t, "forty_three", std::string(43, 'A'));
    put(t, "header_missing", std::string(131, 'A') + "=");
    put(t, "body_too_short", hello.substr(0, 88 + 16) + hello.substr(hello.size() - 44));
    std::vector<std::uint8_t> leadIn(1 + 255, 'p');
    leadIn[0] = 255;
    leadIn.resize(leadIn.size() + 16, 0x42);
    const test::TextCiphertextParts p = test::forgeTextParts(
        hash().span(), std::string(64, 'S'), leadIn, test::bytesOf("padding of 255"), steps);
    put(t, "padding_255", encodeBase64(p.header) + encodeBase64(p.body) + encodeBase64(p.check));
}

void textEditsSeeds() {
    const std::string t = "text_edits";
    auto program = [](std::uint8_t padding, std::vector<std::vector<std::uint8_t>> edits,
                      std::string_view plain) {
        std::vector<std::uint8_t> p{padding, static_cast<std::uint8_t>(edits.size())};
        for (const auto& e : edits) {
            p.insert(p.end(), e.begin(), e.end());
        }
        p.insert(p.end(), plain.begin(), plain.end());
        return p;
    };
    put(t, "unedited", program(20, {}, "hello"));
    put(t, "padding_255", program(255, {}, "abc"));
    put(t, "no_plain_bytes", program(0, {}, ""));
    put(t, "plain_not_utf8", program(7, {}, "ok\xff"));
    put(t, "check_edited", program(20, {{2, 0, 5, 1}}, "hello"));
    put(t, "header_edited", program(20, {{0, 0, 9, 0x20}}, "hello"));
    put(t, "body_byte_edited", program(20, {{1, 0, 30, 0x80}}, "hello"));
    put(t, "body_cut", program(200, {{3, 0, 100, 0}}, "hello"));
    put(t, "body_longer", program(20, {{4, 0, 0, 7}, {4, 0, 0, 9}}, "hello"));
    put(t, "blank_inserted", program(20, {{5, 0, 120, ' '}}, "hello"));
    put(t, "character_removed", program(20, {{6, 0, 10, 0}}, "hello"));
    put(t, "two_check_blocks", program(3, {}, mixedText(2'600)));
}

void decoderSeeds() {
    const std::string t = "decoders";
    put(t, "base64_one_byte", "QQ==");
    put(t, "base64_padding_bits_set", "QR==");
    put(t, "base64_blank_inside", "QUJD REVG");
    put(t, "base64_bytes", encodeBase64(randomBytes(100, 1)));
    put(t, "white_space_around",
        " \t\r\n\xc2\xa0\xe3\x80\x80 text with inner blanks \xe2\x80\xa8\xef\xbb\xbf");
    put(t, "overlong_nul", "\xc0\x80 overlong");
    put(t, "surrogate", "a\xed\xa0\x80z");
    put(t, "above_u10ffff", "\xf4\x90\x80\x80");
    put(t, "cut_sequence", "end \xe2\x82");
    put(t, "mixed", mixedText(300));
}

void fileDecryptorSeeds() {
    const std::string t = "file_decryptor";
    constexpr std::size_t steps = 16;
    FileEngineOptions options;
    options.pauseBetweenFiles = std::chrono::milliseconds(0);
    options.streamSteps = steps;
    const FileEngine engine(options);
    const fs::path scratch = root / "scratch";
    fs::create_directories(scratch);
    for (std::size_t size : {std::size_t{1}, std::size_t{100}, std::size_t{2'000}}) {
        const fs::path plain = scratch / "plain";
        const fs::path encrypted = scratch / "plain.vextrel";
        const std::vector<std::uint8_t> content = randomBytes(size, static_cast<unsigned>(size));
        std::ofstream(plain, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()),
                   static_cast<std::streamsize>(content.size()));
        engine.chunkEncryptor(hash().span(), plain, encrypted);
        std::ifstream in(encrypted, std::ios::binary);
        const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in),
                                             std::istreambuf_iterator<char>()};
        put(t, "valid_" + std::to_string(size), file);
        fs::remove(plain);
        fs::remove(encrypted);
    }
    fs::remove_all(scratch);

    test::FileRecipe r;
    r.seed = "fUzZfIlEsEeD0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOP";
    r.padding = "padding";
    r.body = randomBytes(600, 7);
    const struct {
        const char* name;
        std::int64_t length;
    } lengths[] = {{"length_largest", std::numeric_limits<std::int64_t>::max()},
                   {"length_minus_one", -1},
                   {"length_zero", 0},
                   {"length_most_negative", std::numeric_limits<std::int64_t>::min()},
                   {"length_far_beyond_the_file", std::int64_t{1} << 40},
                   {"length_ten", 10}};
    for (const auto& l : lengths) {
        test::FileRecipe forged = r;
        forged.plainLength = l.length;
        put(t, l.name, test::encodeFile(forged, hash().span(), steps));
    }
    test::FileRecipe padded = r;
    padded.padding = std::string(255, 'q');
    padded.plainLength = static_cast<std::int64_t>(padded.body.size());
    const std::vector<std::uint8_t> good = test::encodeFile(padded, hash().span(), steps);
    put(t, "padding_255", good);
    put(t, "ends_inside_the_lead_in", std::span(good).first(64 + 100));
    put(t, "just_the_seed_field", std::span(good).first(64));
    put(t, "sixty_three_bytes", std::span(good).first(63));
    put(t, "random_bytes", randomBytes(300, 3));
}

void roundTripSeeds() {
    const std::string t = "round_trip";
    auto with = [](std::uint8_t steps, std::string_view content) {
        std::vector<std::uint8_t> p{steps};
        p.insert(p.end(), content.begin(), content.end());
        return p;
    };
    put(t, "hello_one_step", with(0, "hello world"));
    put(t, "white_space_only", with(1, " \t\n\xe3\x80\x80"));
    put(t, "not_utf8", with(2, "bytes \xff\xfe"));
    put(t, "mixed_long", with(3, mixedText(2'600)));
    const std::vector<std::uint8_t> binary = randomBytes(300, 9);
    put(t, "binary", with(1, charsOf(binary)));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vextrel_make_seed_corpus DIR\n");
        return 2;
    }
    root = argv[1];
    textDecryptorSeeds();
    textEditsSeeds();
    decoderSeeds();
    fileDecryptorSeeds();
    roundTripSeeds();
    return 0;
}
