// The strict decoders and the trimming rule on any bytes. Each has a property that pins it:
// base64 has exactly one spelling per byte string; a seed field holds exactly the valid UTF-8
// seeds; trimming removes only white space, from the ends only, and a second trim changes
// nothing; character counts and offsets agree with each other.
#include "format/base64.h"
#include "format/file_format.h"
#include "format/seed_field.h"
#include "fuzz_support.h"
#include "vextrel/utf8_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vextrel;
    const std::string_view text = charsOf({data, size});
    const std::span<const std::uint8_t> bytes(data, size);

    // Base64: a text that decodes is the one spelling of what it decodes to.
    const std::optional<SecureBytes> decoded = decodeBase64(text);
    if (decoded) {
        FUZZ_CHECK(decoded->size() == base64DecodedLength(text));
        FUZZ_CHECK(encodeBase64(decoded->span()) == text);
    }
    // Only whole groups of four characters have a length or decode.
    if (size % 4 != 0) {
        SecureBytes out(size);
        FUZZ_CHECK(base64DecodedLength(text) == 0 && !decodeBase64To(text, out.data()));
    }
    const std::string encoded = encodeBase64(bytes);
    FUZZ_CHECK(encoded.size() == base64EncodedLength(size));
    const std::optional<SecureBytes> back = decodeBase64(encoded);
    FUZZ_CHECK(back && std::equal(back->begin(), back->end(), bytes.begin(), bytes.end()));

    // UTF-8: one validator for texts and seed fields; a seed field holds exactly the seeds it
    // accepts, byte for byte.
    const bool valid = isValidUtf8(text);
    if (size >= kSeedFieldSize) {
        const std::string_view seed = text.substr(0, kSeedFieldSize);
        const std::optional<std::string> read = readSeedField(makeSeedField(seed).span());
        FUZZ_CHECK(read.has_value() == isValidUtf8(seed) && (!read || *read == seed));
    }
    FUZZ_CHECK(isAscii(text) ==
               std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b < 0x80; }));

    // A seed field needs all its bytes.
    if (size < kSeedFieldSize) {
        FUZZ_CHECK(!readSeedField(bytes));
    }

    // A result list cut at each newline, as a front reads it: one entry is a message, two a
    // verdict and its text, anything else is malformed and shows its first entry, if any.
    TextResult entries;
    for (std::string_view rest = text; !rest.empty() && entries.size() < 4;) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        entries.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    const TextOutcome outcome = readTextResult(entries);
    if (entries.size() == 1) {
        FUZZ_CHECK(outcome.kind == TextOutcome::Kind::message && outcome.text == entries[0]);
    } else if (entries.size() == 2) {
        FUZZ_CHECK(outcome.kind != TextOutcome::Kind::message &&
                   outcome.kind != TextOutcome::Kind::malformed && outcome.text == entries[1]);
    } else {
        FUZZ_CHECK(outcome.kind == TextOutcome::Kind::malformed &&
                   outcome.text == (entries.empty() ? std::string_view() : entries[0]));
    }

    // Trimming.
    const std::string_view trimmed = trimmedView(text);
    FUZZ_CHECK(trimmed.empty() || (trimmed.data() >= text.data() &&
                                   trimmed.data() + trimmed.size() <= text.data() + size));
    FUZZ_CHECK(trimWhiteSpace(text) == trimmed);
    FUZZ_CHECK(trimmedView(trimmed) == trimmed);
    if (!trimmed.empty()) {
        const auto head = static_cast<std::size_t>(trimmed.data() - text.data());
        FUZZ_CHECK(trimmedView(text.substr(0, head)).empty());
        FUZZ_CHECK(trimmedView(text.substr(head + trimmed.size())).empty());
        if (valid) {
            FUZZ_CHECK(isValidUtf8(trimmed));
        }
    }

    // Characters: offsets run from 0 to the end, in order.
    const std::size_t count = countCharacters(text);
    FUZZ_CHECK(count <= size && (size == 0 || count > 0));
    FUZZ_CHECK(characterOffset(text, 0) == 0);
    FUZZ_CHECK(characterOffset(text, count) == size);
    if (count > 1) {
        const std::size_t middle = characterOffset(text, count / 2);
        FUZZ_CHECK(middle > 0 && middle < size);
        FUZZ_CHECK(characterOffset(text, count - 1) < size);
    }
    if (valid) {
        const std::size_t units = utf16Length(text);
        FUZZ_CHECK(units >= count && units <= 2 * count);
    }
    return 0;
}
