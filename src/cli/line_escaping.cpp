/*
 * Turns arbitrary bytes into text that fits on one output line. Both escaping functions step
 * through the input with appendEscapedUnit, which emits one whole unit, a character or an escape,
 * and reports how many input bytes it used. It relies on utf8SequenceAt to tell characters from
 * stray bytes, a check the JSON output shares.
 */
#include "line_escaping.h"

#include "vextrel/utf8_text.h"

#include <utility>
#include <vector>

namespace vextrel::cli {
namespace {

#ifdef _WIN32
constexpr bool kEscapeBackslash = false;
#else
constexpr bool kEscapeBackslash = true;
#endif

void appendHexEscape(std::string& out, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

// Appends the shown form of the character (or the lone byte) at pos; returns how many bytes
// of text it took.
std::size_t appendEscapedUnit(std::string& out, std::string_view text, std::size_t pos) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c == '\\') {
        out += kEscapeBackslash ? "\\\\" : "\\";
        return 1;
    }
    if (c >= 0x20 && c < 0x7F) {
        out += static_cast<char>(c);
        return 1;
    }
    // An ASCII byte that gets here is a control character. It counts as a valid sequence of length
    // 1, so the length is forced to 0 to send it to the hex escape.
    const std::size_t length = c < 0x80 ? 0 : utf8SequenceAt(text, pos);
    if (length == 0) {
        appendHexEscape(out, c);
        return 1;
    }
    const auto second = static_cast<unsigned char>(text[pos + 1]);
    if (c == 0xC2 && second < 0xA0) { // U+0080..U+009F, the C1 controls
        appendHexEscape(out, c);
        appendHexEscape(out, second);
    } else {
        out.append(text.substr(pos, length));
    }
    return length;
}

} // namespace

std::size_t utf8SequenceAt(std::string_view text, std::size_t pos) noexcept {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 0;
    if (lead < 0x80) {
        length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    }
    // The lead byte only proposes a length; a sequence cut off by the end of the text, or with
    // wrong bytes after the lead, yields 0.
    if (length == 0 || text.size() - pos < length || !isValidUtf8(text.substr(pos, length))) {
        return 0;
    }
    return length;
}

std::string escapeForLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        pos += appendEscapedUnit(out, text, pos);
    }
    return out;
}

std::string escapedTail(std::string_view text, std::size_t maxBytes) {
    std::vector<std::string> units;
    for (std::size_t pos = 0; pos < text.size();) {
        std::string unit;
        pos += appendEscapedUnit(unit, text, pos);
        units.push_back(std::move(unit));
    }
    std::size_t first = units.size();
    std::size_t length = 0;
    // Units are taken whole from the end until one does not fit. With "ab", a line break and "cd",
    // and maxBytes 5, "d" and "c" use 2 bytes, the four-byte \x0A would make 6, and the result is
    // "cd".
    while (first > 0 && length + units[first - 1].size() <= maxBytes) {
        length += units[--first].size();
    }
    std::string out;
    out.reserve(length);
    for (std::size_t i = first; i < units.size(); ++i) {
        out += units[i];
    }
    return out;
}

} // namespace vextrel::cli
