/*
 * Converts between bytes and Base64 text through a 64-character alphabet and a reverse table built
 * from it at compile time. Both directions handle whole groups of 3 bytes or 4 characters in a
 * loop, then the short last group apart. The raw-pointer functions expect the caller to have sized
 * the output with the matching length function.
 */
#include "format/base64.h"

#include <array>

namespace vextrel {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Symbol values fit in the low six bits, so this bit survives when several are combined with OR,
// and one test covers a whole group. "=" is not in the alphabet and is therefore refused outside
// the padding places.
constexpr std::uint8_t kInvalid = 0x80;

constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
    std::array<std::uint8_t, 256> table{};
    table.fill(kInvalid);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kDecode = makeDecodeTable();

inline std::uint8_t symbol(char c) noexcept {
    return kDecode[static_cast<unsigned char>(c)];
}

std::size_t paddingOf(std::string_view text) noexcept {
    if (text.empty() || text.back() != '=') {
        return 0;
    }
    // Looks at the last two characters, so a text that is not empty must have at least two;
    // callers check for a multiple of 4 first.
    return text[text.size() - 2] == '=' ? 2 : 1;
}

} // namespace

std::size_t base64EncodedLength(std::size_t byteCount) noexcept {
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 = 2 groups, so 8 characters.
    return 4 * ((byteCount + 2) / 3);
}

void encodeBase64To(std::span<const std::uint8_t> bytes, char* o) noexcept {
    const std::uint8_t* in = bytes.data();
    std::size_t n = bytes.size();
    for (; n >= 3; n -= 3, in += 3, o += 4) {
        const std::uint32_t v = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
        o[0] = kAlphabet[v >> 18];
        o[1] = kAlphabet[(v >> 12) & 63];
        o[2] = kAlphabet[(v >> 6) & 63];
        o[3] = kAlphabet[v & 63];
    }
    if (n > 0) {
        // The absent bytes count as zero, which leaves the spare bits of the last symbol zero, as
        // the decoder demands. The bytes 0x41 0x42 become "QUI=".
        const std::uint32_t v =
            (std::uint32_t{in[0]} << 16) | (n == 2 ? std::uint32_t{in[1]} << 8 : 0u);
        o[0] = kAlphabet[v >> 18];
        o[1] = kAlphabet[(v >> 12) & 63];
        o[2] = n == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        o[3] = '=';
    }
}

void appendBase64(std::string& out, std::span<const std::uint8_t> bytes) {
    const std::size_t start = out.size();
    out.resize(start + base64EncodedLength(bytes.size()));
    encodeBase64To(bytes, out.data() + start);
}

std::string encodeBase64(std::span<const std::uint8_t> bytes) {
    std::string out;
    appendBase64(out, bytes);
    return out;
}

std::size_t base64DecodedLength(std::string_view text) noexcept {
    if (text.size() % 4 != 0) {
        return 0;
    }
    // Eight characters ending in "==" give 8 / 4 * 3 - 2 = 4 bytes.
    return text.size() / 4 * 3 - paddingOf(text);
}

bool decodeBase64To(std::string_view text, std::uint8_t* o) noexcept {
    if (text.size() % 4 != 0) {
        return false;
    }
    const std::size_t padding = paddingOf(text);
    const char* t = text.data();
    // A padded last group is kept out of the loop, where its "=" would be refused.
    const std::size_t fullGroups = text.size() / 4 - (padding > 0 ? 1 : 0);
    for (std::size_t g = 0; g < fullGroups; ++g, t += 4, o += 3) {
        const std::uint8_t a = symbol(t[0]), b = symbol(t[1]), c = symbol(t[2]), d = symbol(t[3]);
        if (((a | b | c | d) & kInvalid) != 0) {
            return false;
        }
        o[0] = static_cast<std::uint8_t>(a << 2 | b >> 4);
        o[1] = static_cast<std::uint8_t>(b << 4 | c >> 2);
        o[2] = static_cast<std::uint8_t>(c << 6 | d);
    }
    if (padding == 2) {
        const std::uint8_t a = symbol(t[0]), b = symbol(t[1]);
        if (((a | b) & kInvalid) != 0 || (b & 0x0F) != 0) {
            return false;
        }
        o[0] = static_cast<std::uint8_t>(a << 2 | b >> 4);
    } else if (padding == 1) {
        const std::uint8_t a = symbol(t[0]), b = symbol(t[1]), c = symbol(t[2]);
        // Three symbols hold 18 bits for two bytes, so the low two of the third must be zero:
        // "QUI=" passes, while "QUJ=" is refused.
        if (((a | b | c) & kInvalid) != 0 || (c & 0x03) != 0) {
            return false;
        }
        o[0] = static_cast<std::uint8_t>(a << 2 | b >> 4);
        o[1] = static_cast<std::uint8_t>(b << 4 | c >> 2);
    }
    return true;
}

std::optional<SecureBytes> decodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    SecureBytes out(base64DecodedLength(text));
    if (!decodeBase64To(text, out.data())) {
        return std::nullopt;
    }
    return out;
}

} // namespace vextrel
