// Writes the seed corpora of the fuzz targets into DIR/<target>/: valid inputs the fuzzer can
// mutate from and the hostile cases each decoder documents. The password hash and the stream
// lengths match the targets'. The corpora are committed; this only refreshes them.
#include "file_engine_tuning.h"
#include "format/base64.h"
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

// The folder named on the command line. main sets it before it calls the first seed function,
// since put and fileDecryptorSeeds build their paths from it.
fs::path root;

// Made from the same words as fuzz::fixedPasswordHash(), so the two must change together. With
// another hash the valid seeds would fail their check in the targets and no longer lead the fuzzer
// to the code behind it.
const SecureBytes& hash() {
    static const SecureBytes h = Gearbox().basicPasswordHash(std::string_view("fuzz password"));
    return h;
}

// The file is truncated on opening, so a second run replaces a seed of the same name. Names must
// therefore differ within one target: a later seed would overwrite an earlier one. A seed that is
// renamed or dropped here leaves its old file in DIR, to be removed by hand.
void put(const std::string& target, const std::string& name, std::span<const std::uint8_t> bytes) {
    fs::create_directories(root / target);
    std::ofstream out(root / target / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// String literals reach this overload through string_view, whose length stops at the first zero
// byte. A seed with a zero byte inside has to go in as a span of bytes.
void put(const std::string& target, const std::string& name, std::string_view text) {
    put(target, name, bytesOf(text));
}

// Gives valid UTF-8 with exactly n bytes between the angle brackets. One round of units takes 1 +
// 2 + 3 + 4 + 1 + 1 = 12 bytes. For n = 300, 25 rounds fit and the last unit is a line break; the
// closing bracket keeps that white space from ending the text, where trimming could take it.
std::string mixedText(std::size_t n) {
    static constexpr std::string_view units[] = {
        "a", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", " ", "\n"};
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i) {
        const auto u = units[i % std::size(units)];
        // A unit that would pass n gives way to a one-byte "x", so no character is ever cut in
        // half. For n = 500, 41 rounds make 492 bytes, the next three units bring 498, the
        // four-byte one does not fit and becomes "x", and a blank makes 500.
        s += s.size() + u.size() <= n ? u : "x";
    }
    return "<" + s + ">";
}

// The standard fixes the output of mt19937 for a given seed, so each run on each platform gives
// the same bytes and a refresh leaves them unchanged. The standard distributions carry no such
// promise; the low byte of each draw is taken instead.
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
    // A result with a text has two entries, the text second. If the encryptor answers with a
    // single message, at(1) throws and no broken seed is written.
    return TextEngine(steps).textEncryptor(args).at(1);
}

// The cuts below rest on the layout of the text: 88 characters of header, then the body, then a
// check piece of 44 characters. Each piece is Base64 of its own.
void textDecryptorSeeds() {
    const std::string t = "text_decryptor";
    constexpr std::size_t steps = 64;
    const std::string hello = encryptText(steps, "hello");
    put(t, "valid_hello", hello);
    put(t, "valid_mixed_500", encryptText(steps, mixedText(500)));
    put(t, "valid_two_check_blocks", encryptText(steps, mixedText(2'600)));
    // The replacement is well-formed Base64 for 32 zero bytes, so it still has the length and form
    // of a check piece and only its value is wrong.
    put(t, "check_piece_replaced", hello.substr(0, hello.size() - 44) + std::string(43, 'A') + "=");
    // Position 100 lies 12 characters into the body. The line break is added and nothing is taken
    // out, whereas the next seed puts a two-byte character in the place of one Base64 character.
    put(t, "line_break_in_body", hello.substr(0, 100) + "\n" + hello.substr(100));
    put(t, "non_ascii_in_body", hello.substr(0, 100) + "\xc3\xa9" + hello.substr(101));
    put(t, "forty_three", std::string(43, 'A'));
    // 132 characters, as many as a header and a check piece take together, with none left for a
    // body.
    put(t, "header_missing", std::string(131, 'A') + "=");
    // The 16 body characters kept hold 12 bytes, fewer than the 17 that a lead-in takes even
    // without padding: its length byte and the 16 bytes at its end.
    put(t, "body_too_short", hello.substr(0, 88 + 16) + hello.substr(hello.size() - 44));
    // encryptText has no say in the padding length, so the longest one a single byte can state is
    // forged: the length byte, 255 bytes of padding and 16 closing bytes, 272 in all.
    std::vector<std::uint8_t> leadIn(1 + 255, 'p');
    leadIn[0] = 255;
    // resize fills only the 16 added bytes with 0x42; the length byte and the padding before them
    // stay as they are.
    leadIn.resize(leadIn.size() + 16, 0x42);
    const test::TextCiphertextParts p = test::forgeTextParts(
        hash().span(), std::string(64, 'S'), leadIn, test::bytesOf("padding of 255"), steps);
    // Each part is encoded by itself, since every piece ends on its own Base64 padding. Encoding
    // the joined bytes would move the borders between the pieces.
    put(t, "padding_255", encodeBase64(p.header) + encodeBase64(p.body) + encodeBase64(p.check));
}

void textEditsSeeds() {
    const std::string t = "text_edits";
    // Lays out one input: the padding byte, the number of edits, the edits, then the plain bytes
    // up to the end. Nothing marks where an edit ends, so all must have the same length, four
    // bytes here. check_edited becomes 20, 1, then 2 0 5 1, then "hello": 11 bytes.
    auto program = [](std::uint8_t padding, std::vector<std::vector<std::uint8_t>> edits,
                      std::string_view plain) {
        // The count has one byte, so a seed can carry at most 255 edits.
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
    // The byte 0xff occurs nowhere in valid UTF-8, so these plain bytes can't be read as text.
    put(t, "plain_not_utf8", program(7, {}, "ok\xff"));
    put(t, "check_edited", program(20, {{2, 0, 5, 1}}, "hello"));
    put(t, "header_edited", program(20, {{0, 0, 9, 0x20}}, "hello"));
    put(t, "body_byte_edited", program(20, {{1, 0, 30, 0x80}}, "hello"));
    put(t, "body_cut", program(200, {{3, 0, 100, 0}}, "hello"));
    // The only seed with two edits; its count byte is 2.
    put(t, "body_longer", program(20, {{4, 0, 0, 7}, {4, 0, 0, 9}}, "hello"));
    put(t, "blank_inserted", program(20, {{5, 0, 120, ' '}}, "hello"));
    put(t, "character_removed", program(20, {{6, 0, 10, 0}}, "hello"));
    put(t, "two_check_blocks", program(3, {}, mixedText(2'600)));
}

void decoderSeeds() {
    const std::string t = "decoders";
    put(t, "base64_one_byte", "QQ==");
    // Gives the same byte as "QQ==" if the unused bits are ignored: Q is 16 and R is 17, so both
    // begin with the bits of 'A', but R leaves a set bit among the four that padding should leave
    // at zero.
    put(t, "base64_padding_bits_set", "QR==");
    // The blank stands between two complete groups of four, so each group decodes if it is
    // skipped.
    put(t, "base64_blank_inside", "QUJD REVG");
    // 100 bytes are 33 groups of three and one byte over, so the text ends in "==".
    put(t, "base64_bytes", encodeBase64(randomBytes(100, 1)));
    // Mixes ASCII blanks with U+00A0, U+3000 and U+2028. U+FEFF at the end is not white space by
    // Unicode's own property, so a trimmer has to decide on it separately.
    put(t, "white_space_around",
        " \t\r\n\xc2\xa0\xe3\x80\x80 text with inner blanks \xe2\x80\xa8\xef\xbb\xbf");
    // U+0000 written in two bytes, a form UTF-8 forbids because one byte is enough.
    put(t, "overlong_nul", "\xc0\x80 overlong");
    // The three bytes after "a" would spell U+D800, a surrogate, which UTF-8 may not encode.
    put(t, "surrogate", "a\xed\xa0\x80z");
    // Would spell U+110000, the first value past the end of Unicode.
    put(t, "above_u10ffff", "\xf4\x90\x80\x80");
    // The first two bytes of a three-byte character, with the input ending before the third.
    put(t, "cut_sequence", "end \xe2\x82");
    put(t, "mixed", mixedText(300));
}

void fileDecryptorSeeds() {
    const std::string t = "file_decryptor";
    // Must equal kSteps in file_decryptor.cpp. The number of steps shapes the streams, so files
    // made with another one would not decipher there.
    constexpr std::size_t steps = 16;
    FileEngineOptions options;
    options.pauseBetweenFiles = std::chrono::milliseconds(0);
    FileEngineTuning tuning;
    tuning.streamSteps = steps;
    const FileEngine engine(options, tuning);
    // Lies beside the corpora only while the loop runs; it is removed afterwards so that it isn't
    // taken for a target's corpus.
    const fs::path scratch = root / "scratch";
    fs::create_directories(scratch);
    // A lead-in block takes 25 to 280 bytes, so the two small files stay within the first stream
    // of 1,024 bytes, while 2,000 bytes always run into a later one.
    for (std::size_t size : {std::size_t{1}, std::size_t{100}, std::size_t{2'000}}) {
        const fs::path plain = scratch / "plain";
        const fs::path encrypted = scratch / "plain.vextrel";
        const std::vector<std::uint8_t> content = randomBytes(size, static_cast<unsigned>(size));
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before the encryptor opens it; a named stream would have to be closed
        // first.
        std::ofstream(plain, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()),
                   static_cast<std::streamsize>(content.size()));
        engine.chunkEncryptor(hash().span(), plain, encrypted);
        std::ifstream in(encrypted, std::ios::binary);
        // istreambuf_iterator hands over the raw bytes; istream_iterator would skip those that
        // look like white space.
        const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in),
                                             std::istreambuf_iterator<char>()};
        put(t, "valid_" + std::to_string(size), file);
        fs::remove(plain);
        // The next size uses the same names, and the engine refuses a target name that is already
        // taken.
        fs::remove(encrypted);
    }
    fs::remove_all(scratch);

    // Forged, because the engine stores the true length and these seeds need false ones. The seed
    // is 64 ASCII characters, as many as its field holds, and so passes the reader's UTF-8 check.
    test::FileRecipe r;
    r.seed = "fUzZfIlEsEeD0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOP";
    r.padding = "padding";
    r.body = randomBytes(600, 7);
    // Stored lengths for a body of 600 bytes. In readByTheFormat zero and the negative ones set no
    // bound, so everything after the lead-in block is read as body; the two huge ones are cut down
    // to the bytes that are there; ten stops the reading after ten bytes.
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
    // The longest padding gives the largest lead-in block, 25 + 255 = 280 bytes. The stored length
    // is the true one here, and the cut seeds below are all taken from this file.
    padded.padding = std::string(255, 'q');
    padded.plainLength = static_cast<std::int64_t>(padded.body.size());
    const std::vector<std::uint8_t> good = test::encodeFile(padded, hash().span(), steps);
    put(t, "padding_255", good);
    // Holds the seed field and 100 of the 280 lead-in bytes. The reader learns the 280 from the
    // first of them and fails before it reads the others.
    put(t, "ends_inside_the_lead_in", std::span(good).first(64 + 100));
    // Long enough for the seed field to be read and checked, but with no byte of the lead-in block
    // after it; one byte less, in the next seed, fails on the size alone.
    put(t, "just_the_seed_field", std::span(good).first(64));
    put(t, "sixty_three_bytes", std::span(good).first(63));
    put(t, "random_bytes", randomBytes(300, 3));
}

void roundTripSeeds() {
    const std::string t = "round_trip";
    // Puts one steps byte in front and leaves the content as it is, with no length stored: the
    // content runs to the end of the input.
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

// The recipes of the newer targets are a few bytes each (see each target's header); the rest
// of a seed, where there is one, is the text its plain bytes are made of.
void putRecipe(const std::string& target, const std::string& name, std::string_view head,
               std::string_view tail = {}) {
    // Head and tail become one run of bytes with no mark between them: "0100030202" and ",dbatch"
    // make 5 + 7 = 12 bytes. A target that reads past the head takes the tail's first characters
    // as the next recipe bytes, so lengthening or shortening a head shifts the meaning of what
    // follows.
    std::vector<std::uint8_t> bytes = test::fromHex(head);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    put(target, name, bytes);
}

// The heads follow the batch target's own reading of its input. If that reading changes, a head
// still gives a runnable input but perhaps no longer the case its name states, so the heads have
// to be worked out anew together with it.
void batchSeeds() {
    const std::string t = "batch";
    putRecipe(t, "cancel_at_once_decrypt", "09000301000c640c", "dbatch");
    putRecipe(t, "cancel_mid_decrypt", "09000301060cfa0c", "dbatch");
    putRecipe(t, "cancel_mid_first", "100003010303fa03640314", "batch");
    putRecipe(t, "cancel_verify", "0e000301020cc80c", "dbatch");
    putRecipe(t, "close_fails_second", "09000304010cfa0c14", "batch");
    putRecipe(t, "decrypt_refusals", "1500000000040a09000a00", "batch");
    putRecipe(t, "decrypt_target_taken_again", "09090900001c140600", "batch");
    putRecipe(t, "decrypt_valid_damaged_plain", "11023200000c960dc80b", "(batch");
    putRecipe(t, "dot_names_decrypt", "09000300000f040705", "batch");
    putRecipe(t, "dot_names_verify_encrypt", "0a0003000007000701", "batch");
    putRecipe(t, "decrypt_damaged_twice_marked_names", "09000300000d640600", "batch");
    putRecipe(t, "encrypt_again_after_success", "080909000003c80600", "batch");
    putRecipe(t, "encrypt_missing_folder_vextrel", "1403070000000102010b", "2batch");
    putRecipe(t, "encrypt_three_kinds", "10001e00000364010513c8", "batch");
    putRecipe(t, "fault_cancel_removal_fails", "080a1409060a8203fa", "batch");
    putRecipe(t, "fault_digest_fails_decrypt", "09000309010c0004", "dbatch");
    putRecipe(t, "fault_disk_full_second_write", "080a140901150103fa", "batch");
    putRecipe(t, "fault_folder_flush_fails_encrypt", "08000309000f000364030a", "batch");
    putRecipe(t, "fault_folder_flush_fails_failed_check", "09000309000f000d640c64", "batch");
    putRecipe(t, "fault_folder_flush_interrupted_second", "09000309010f050d640c64", "batch");
    putRecipe(t, "fault_folder_flush_not_offered", "08000309000f060364030a", "batch");
    putRecipe(t, "fault_memory_runs_out_verify", "0a000309030b000464041e", "batch");
    putRecipe(t, "fault_random_source_fails", "08000309000d0003", "dbatch");
    putRecipe(t, "fault_rename_not_offered", "0800030900080603", "dbatch");
    putRecipe(t, "fault_short_write_decrypt", "090a140902150704fa", "batch");
    putRecipe(t, "fault_target_name_link_loop_decrypt", "0900030900020404", "dbatch");
    putRecipe(t, "fault_write_folder_will_not_open", "0800030900000203", "dbatch");
    putRecipe(t, "fault_write_interrupted_writeback", "080a140901150503fa", "batch");
    putRecipe(t, "first_write_fails_decrypt", "09000302010cfa0c14", "batch");
    putRecipe(t, "flush_fails", "0c0003030003fa0314", "batch");
    putRecipe(t, "folder_moved_first_output", "1000030800036403141305", "batch");
    putRecipe(t, "folder_moved_second_decrypt", "11000308010c640c140c05", "batch");
    putRecipe(t, "input_grows", "000003050303fa", "batch");
    putRecipe(t, "input_replaced", "000003068303fa", "batch");
    putRecipe(t, "input_replaced_decrypt", "01000306800cfa", "batch");
    putRecipe(t, "input_shrinks_decrypt", "01000306030cfa", "batch");
    putRecipe(t, "leftover_temporary_decrypt_failing_write", "0100030202", ",dbatch");
    putRecipe(t, "leftover_temporary_names", "0800030000", "#d,dbatch");
    putRecipe(t, "long_names_decrypt_failing_write", "09000302010f160c", "2batch");
    putRecipe(t, "long_names_encrypt", "10000300000702072b07", ">batch");
    putRecipe(t, "named_pipe_and_folder_decrypt", "11000300000a010a000c64", "batch");
    putRecipe(t, "named_pipe_and_folder_encrypt", "1000030000020102000364", "batch");
    putRecipe(t, "no_write_folder", "a800030000030a030a", "batch");
    putRecipe(t, "regression_input_grown_then_decrypted_again", "53ffffff003d566c659e", "n)onh");
    putRecipe(t, "regression_input_shrunk_to_empty", "9cffeff61e0300010513c8", "batch");
    putRecipe(t, "short_hash_encrypt", "e000030000030a", "batch");
    putRecipe(t, "short_hash_verify", "e2000300000c0a", "batch");
    putRecipe(t, "target_taken_by_dangling_link_decrypt", "01000300009c64", "batch");
    putRecipe(t, "target_taken_by_folder", "00000300005364", "batch");
    putRecipe(t, "target_taken_by_named_pipe", "0000030000d364", "batch");
    putRecipe(t, "target_taken_while_decrypting", "0d000307010c640c14", "batch");
    putRecipe(t, "target_taken_while_decrypting_damaged", "09000307000d640c64", "batch");
    putRecipe(t, "target_taken_while_writing", "080003070003640314", "batch");
    putRecipe(t, "third_write_fails", "080003020303fa0314", "batch");
    putRecipe(t, "unknown_mode", "c1000300000c0a", "batch");
    putRecipe(t, "verify_all", "12010100000c640d64030a", "batch");
    putRecipe(t, "verify_plain_and_damaged", "0e000300000b640d", "dbatch");
}

void fileBoundariesSeeds() {
    const std::string t = "file_boundaries";
    putRecipe(t, "block_end_cut_paired", "030509640a10020b0800", "abc");
    putRecipe(t, "check_value_drop", "0614070100c80404080071");
    // Built by hand because its tail is every byte value from 0 to 255, which putRecipe's text
    // argument is no handy way to write. With the ten bytes of the head the seed has 266.
    std::vector<std::uint8_t> flip = test::fromHex("02003228051001010840");
    // The counter is an int because an eight-bit one would wrap from 255 to 0 and the loop would
    // never end.
    for (int b = 0; b < 256; ++b) {
        flip.push_back(static_cast<std::uint8_t>(b));
    }
    put(t, "chunk_end_flip", flip);
    putRecipe(t, "cut_after_the_lead_in", "00000000009002030700",
              "cut right after the lead-in block");
    putRecipe(t, "empty", "");
    putRecipe(t, "fault_chunk_read_fails", "0a00001e046400000000040e00", "faults");
    putRecipe(t, "fault_folder_flush_fails_encrypting", "0a00001e0464000000000f0000", "faults");
    putRecipe(t, "fault_folder_flush_interrupted_decrypting", "0a00001e0464000000000f0105",
              "faults");
    putRecipe(t, "fault_folder_will_not_open", "0a0a141e046400000000000002", "faults");
    putRecipe(t, "fault_input_ends_early", "0a00001e046400000000040308", "faults");
    putRecipe(t, "free_len", "000a141e144d00000000", "hello world");
    putRecipe(t, "gen_end_insert", "040102030f1403020807", "xyz");
}

// No seed here is longer than 21 bytes; a long text is left to the target to build from its
// recipe. Bytes outside ASCII, such as the 0xff that ends free_not_utf8, are written in the hex
// head, and the tails hold plain ASCII only.
void textLengthsSeeds() {
    const std::string t = "text_lengths";
    putRecipe(t, "decoded_limit_above", "0c4a0000");
    putRecipe(t, "decoded_limit_below", "0d360000");
    putRecipe(t, "free_hello_edit_body", "0040004168c3a96c6c6f2077c3b6726c6420e282ac");
    putRecipe(t, "free_not_utf8", "004000006f6bff");
    putRecipe(t, "free_paired_observer_throws_first", "01400100", "some text here");
    putRecipe(t, "hash_too_long", "11400000", "hello");
    putRecipe(t, "hash_too_short", "10400000", "hello");
    putRecipe(t, "long_body_above_drop_in_check", "03540097c3bc6ec3af", "code ");
    putRecipe(t, "long_body_below", "02220000", "abc ");
    putRecipe(t, "parallel_pass_above_edit_at_split", "055e005df09f9880", " ab");
    putRecipe(t, "parallel_pass_below", "0418000078");
    putRecipe(t, "parallel_pass_observer_throws", "045e0300", "text ");
    putRecipe(t, "piece_limit_above", "08440000");
    putRecipe(t, "piece_limit_at", "08400000");
    putRecipe(t, "piece_limit_not_multiple_of_four", "083f0000");
    putRecipe(t, "piece_shortest_below", "0a3d0000");
    putRecipe(t, "piece_shortest_decodes", "0b460000");
    putRecipe(t, "plain_limit_above", "0645000061");
    putRecipe(t, "plain_limit_at", "0740000061");
    putRecipe(t, "stream_blank_only", "0e40000020");
    putRecipe(t, "stream_too_short", "0e400000", "stream ");
    putRecipe(t, "stream_too_short_paired", "0f68000071");
}

// Each head is nine bytes long, so a tail, where there is one, begins at the tenth byte. Keep that
// length when adding a seed.
void chainsSeeds() {
    const std::string t = "chains";
    putRecipe(t, "calling_thread_stalls_early", "140060010b00000003", "chains");
    putRecipe(t, "calling_thread_stalls_near_the_end", "04204e040100000000");
    putRecipe(t, "calling_thread_stalls_in_every_report", "040060010900000000", "every");
    putRecipe(t, "calling_thread_stalls_trades_off", "0c0060010b00000000", "off");
    putRecipe(t, "report_throws", "840060000001000000");
    putRecipe(t, "report_throws_other_hash_length", "87c800000000005000");
    putRecipe(t, "other_hash_length_few_kept", "672c01000000011100", "hash");
    putRecipe(t, "empty_hash_no_steps", "070000000000000000");
    putRecipe(t, "no_steps", "140000000000000000");
    putRecipe(t, "one_step_one_kept", "440100000000000000");
    putRecipe(t, "none_kept_side_work", "3088130000000000c8");
}
} // namespace

int main(int argc, char** argv) {
    // Checked before anything is written, so a call without a folder leaves the disk untouched.
    if (argc != 2) {
        std::fprintf(stderr, "usage: vextrel_make_seed_corpus DIR\n");
        return 2;
    }
    // Has to come before the calls below. Their own order is free: each writes to a folder of its
    // own, and the hash they share does not change.
    root = argv[1];
    textDecryptorSeeds();
    textEditsSeeds();
    decoderSeeds();
    fileDecryptorSeeds();
    roundTripSeeds();
    batchSeeds();
    fileBoundariesSeeds();
    textLengthsSeeds();
    chainsSeeds();
    return 0;
}
