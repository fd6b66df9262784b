/*
 * Provides the UTF-8 checks, trimming and counting used on text. decodeAt is the strict decoder
 * beneath validation, trimming and character counting. Trimming stops at an invalid byte, whereas
 * counting takes such a byte as one character and goes on. The UTF-16 count looks at lead bytes
 * alone and does not validate.
 */
#include "vextrel/utf8_text.h"

#include <cstdint>
#include <cstring>

namespace vextrel {
namespace {

struct Decoded {
    char32_t codePoint;
    std::size_t length; // 0 when the bytes at the position are not a valid sequence
};

inline bool isContinuation(unsigned char c) noexcept {
    return (c & 0xC0) == 0x80;
}

// Decodes the sequence at pos, which must lie inside text. The lead byte gives the length and the
// first bits, and each continuation byte adds six more: E2 82 AC gives 0x02, then 0x82, then
// 0x20AC.
Decoded decodeAt(std::string_view text, std::size_t pos) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const std::size_t left = text.size() - pos;
    const unsigned char b0 = byte(0);
    if (b0 < 0x80) {
        return {b0, 1};
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // C0 and C1 could only start overlong forms of ASCII, so two-byte leads begin at C2.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        value = b0 & 0x1F;
        minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        value = b0 & 0x0F;
        minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        value = b0 & 0x07;
        minimum = 0x10000;
    } else {
        return {0, 0};
    }
    // Must come before the loop, which would otherwise read past the end of a truncated sequence.
    if (left < length) {
        return {0, 0};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (!isContinuation(byte(i))) {
            return {0, 0};
        }
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // Refuses what the lead byte alone cannot rule out: overlong forms (E0 80 80 gives 0, below
    // 0x800), surrogates (ED A0 80 gives 0xD800) and values above 0x10FFFF, which F4 can still
    // reach.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return {0, 0};
    }
    return {value, length};
}

bool isTrimmed(char32_t c) noexcept {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The character that ends at `end`, found by stepping back over at most three continuation
// bytes and decoding forward; nothing when that does not land on a valid sequence.
Decoded decodeBefore(std::string_view text, std::size_t end) noexcept {
    // Needs end to be at least 1.
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 &&
           isContinuation(static_cast<unsigned char>(text[start]))) {
        --start;
    }
    const Decoded d = decodeAt(text, start);
    // The decoded sequence must end exactly at end. In "A" followed by a stray 0x80, stepping back
    // lands on "A", whose length of 1 falls short, so the result is invalid.
    if (d.length == 0 || start + d.length != end) {
        return {0, 0};
    }
    return d;
}

// Length of the character at pos as countCharacters counts it.
inline std::size_t characterLength(std::string_view text, std::size_t pos) noexcept {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
        return 1;
    }
    const std::size_t length = decodeAt(text, pos).length;
    // An invalid byte counts as one character, so callers that step by this length always move
    // forward.
    return length == 0 ? 1 : length;
}

} // namespace

bool isAscii(std::string_view text) noexcept {
    const char* p = text.data();
    std::size_t n = text.size();
    std::uint64_t any = 0;
    for (; n >= 8; n -= 8, p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        // Gathers the bits of all bytes and tests them once at the end; the mask picks the top bit
        // of each byte, so byte order does not matter.
        any |= word;
    }
    for (; n > 0; --n, ++p) {
        any |= static_cast<unsigned char>(*p);
    }
    return (any & 0x8080808080808080ULL) == 0;
}

bool isValidUtf8(std::string_view text) noexcept {
    std::size_t pos = 0;
    const std::size_t size = text.size();
    while (pos < size) {
        // Runs of ASCII, the common case, are skipped eight bytes at a time.
        if (size - pos >= 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + pos, 8);
            // Skipping eight bytes cannot split a character, because each of them is a whole ASCII
            // character.
            if ((word & 0x8080808080808080ULL) == 0) {
                pos += 8;
                continue;
            }
        }
        const std::size_t length = decodeAt(text, pos).length;
        if (length == 0) {
            return false;
        }
        pos += length;
    }
    return true;
}

std::string_view trimmedView(std::string_view text) noexcept {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end) {
        const Decoded d = decodeAt(text.substr(0, end), begin);
        if (d.length == 0 || !isTrimmed(d.codePoint)) {
            break;
        }
        begin += d.length;
    }
    while (end > begin) {
        // The view starts at begin, so stepping back cannot reach into what the first loop
        // removed.
        const Decoded d = decodeBefore(text.substr(begin, end - begin), end - begin);
        if (d.length == 0 || !isTrimmed(d.codePoint)) {
            break;
        }
        end -= d.length;
    }
    return text.substr(begin, end - begin);
}

std::string trimWhiteSpace(std::string_view text) {
    return std::string(trimmedView(text));
}

std::size_t utf16Length(std::string_view text) noexcept {
    std::size_t units = 0;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Each sequence counts once by its lead byte; a four-byte sequence needs a pair.
        if (!isContinuation(b)) {
            // Lead bytes from F0 up start code points above 0xFFFF, which UTF-16 writes as a
            // surrogate pair.
            units += b >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

std::size_t countCharacters(std::string_view text) noexcept {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += characterLength(text, pos)) {
        ++count;
    }
    return count;
}

// Byte offset of the character at index, stepping as countCharacters does; an index past the last
// character gives text.size().
std::size_t characterOffset(std::string_view text, std::size_t index) noexcept {
    std::size_t pos = 0;
    for (; index > 0 && pos < text.size(); --index) {
        pos += characterLength(text, pos);
    }
    return pos;
}

} // namespace vextrel
