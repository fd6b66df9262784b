/*
 * Builds a JSON array from strings that may hold any bytes. Each item is walked one UTF-8 sequence
 * at a time, and utf8SequenceAt decides whether a character begins at the current byte. Each step
 * appends the character or its escape to the one output string that the helpers share.
 */
#include "json_output.h"

#include "line_escaping.h"

#include <cstdio>
#include <string_view>

namespace vextrel::cli {
namespace {

void appendUnicodeEscape(std::string& out, unsigned value) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", value);
    out += escaped;
}

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t pos = 0; pos < text.size();) {
        const auto c = static_cast<unsigned char>(text[pos]);
        const std::size_t length = utf8SequenceAt(text, pos);
        if (length == 0) {
            // Only one byte is skipped, so a valid character right after a broken sequence is
            // still found.
            out += "\\ufffd";
            ++pos;
            continue;
        }
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            appendUnicodeEscape(out, c);
        } else if (c == 0xC2 && static_cast<unsigned char>(text[pos + 1]) < 0xA0) {
            appendUnicodeEscape(out, static_cast<unsigned char>(text[pos + 1]));
        } else {
            out.append(text.substr(pos, length));
        }
        pos += length;
    }
    out += '"';
}

} // namespace

std::string jsonStringArray(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            out += ", ";
        }
        appendJsonString(out, items[i]);
    }
    out += "]";
    return out;
}

} // namespace vextrel::cli
