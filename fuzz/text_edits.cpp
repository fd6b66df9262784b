// The text decryptor on valid ciphertexts with edits, so that every run gets past base64 and
// the header into the cipher pass and the check. The input is a small program:
//
//   byte 0      padding length written into the lead-in block (0 to 255)
//   byte 1      number of edits (low 3 bits)
//   4 per edit  kind, position (2 bytes), value
//   the rest    the plain bytes, which need not be UTF-8
//
// The ciphertext is written by the reference writer, then edited: bytes of the header, the
// body or the check value changed, the body cut or lengthened (all before base64), or
// characters of the final text inserted, removed or replaced. Whatever the edits, the result
// must be a documented one, "success" only for an unedited text, and an edit of the check
// value alone must give "fail" with the right plain text.
#include "format/base64.h"
#include "fuzz_support.h"
#include "text_ciphertext_reference.h"
#include "vextrel/utf8_text.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace vextrel;

constexpr std::string_view kSeed =
    "fUzZ0sEeD1for2the3text4decryptor5with6edits7aBcDeFgHiJkLmNoPqRsT";

struct Edit {
    std::uint8_t kind;
    std::size_t position;
    std::uint8_t value;
};

std::string encode(const test::TextCiphertextParts& p) {
    return encodeBase64(p.header) + encodeBase64(p.body) + encodeBase64(p.check);
}

void applyToBytes(const Edit& e, test::TextCiphertextParts& p) {
    switch (e.kind % 8) {
    case 0:
        p.header[e.position % p.header.size()] ^= e.value;
        break;
    case 1:
        if (!p.body.empty()) {
            p.body[e.position % p.body.size()] ^= e.value;
        }
        break;
    case 2:
        p.check[e.position % p.check.size()] ^= e.value;
        break;
    case 3:
        p.body.resize(e.position % (p.body.size() + 1));
        break;
    case 4:
        p.body.push_back(e.value);
        break;
    default:
        break;
    }
}

void applyToText(const Edit& e, std::string& text) {
    const std::size_t at = e.position % (text.size() + 1);
    const char c = static_cast<char>(e.value);
    switch (e.kind % 8) {
    case 5:
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c);
        break;
    case 6:
        if (at < text.size()) {
            text.erase(at, 1);
        }
        break;
    case 7:
        if (at < text.size()) {
            text[at] = c;
        }
        break;
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    const std::uint8_t paddingLength = next();
    const std::size_t editCount = next() % 8;
    std::vector<Edit> edits;
    for (std::size_t i = 0; i < editCount; ++i) {
        Edit e{};
        e.kind = next();
        e.position = static_cast<std::size_t>(next()) << 8;
        e.position |= next();
        e.value = next();
        edits.push_back(e);
    }
    const std::span<const std::uint8_t> plain(data + at, size - at);

    std::vector<std::uint8_t> leadIn(1 + paddingLength);
    leadIn[0] = paddingLength;
    for (std::size_t i = 1; i < leadIn.size(); ++i) {
        leadIn[i] = static_cast<std::uint8_t>('a' + i % 26);
    }
    for (std::uint8_t i = 0; i < 16; ++i) {
        leadIn.push_back(static_cast<std::uint8_t>(0x5A ^ (i * 37)));
    }
    // Streams long enough for the unedited body and the few bytes edits may add.
    const std::size_t steps = (leadIn.size() + plain.size() + 8) / 64 + 1;
    const TextEngine engine(steps);

    const test::TextCiphertextParts original =
        test::forgeTextParts(fuzz::fixedPasswordHash().span(), kSeed, leadIn, plain, steps);
    test::TextCiphertextParts edited = original;
    for (const Edit& e : edits) {
        applyToBytes(e, edited);
    }
    const std::string byteEdited = encode(edited);
    std::string text = byteEdited;
    for (const Edit& e : edits) {
        applyToText(e, text);
    }

    const std::string_view plainText = charsOf(plain);
    const bool readable = isValidUtf8(plainText);
    const TextResult result = fuzz::decryptText(engine, text);
    FUZZ_CHECK(fuzz::isDecryptorResult(result));

    if (text == encode(original)) {
        FUZZ_CHECK(result == (readable
                                  ? TextResult{std::string(kVerdictSuccess), std::string(plainText)}
                                  : TextResult{std::string(kSomeKindOfError)}));
    } else if (text == byteEdited && edited.header == original.header &&
               edited.body == original.body) {
        FUZZ_CHECK(result == (readable
                                  ? TextResult{std::string(kVerdictFail), std::string(plainText)}
                                  : TextResult{std::string(kSomeKindOfError)}));
    } else {
        FUZZ_CHECK(result.size() != 2 || result[0] == kVerdictFail);
    }
    return 0;
}
