/*
 * Converts between the message seed and its masked form. The mask is an XOR, so writing and
 * reading use the same call, and both readers check for valid UTF-8 only after unmasking.
 */
#include "format/seed_field.h"

#include "format/base64.h"
#include "format/file_format.h"
#include "format/header_mask.h"
#include "vextrel/byte_views.h"
#include "vextrel/utf8_text.h"

#include <algorithm>

namespace vextrel {

SecureBytes makeSeedField(std::string_view messageSeed) {
    SecureBytes field(messageSeed);
    // first() needs a count within the span, so a seed shorter than the field is masked over its
    // own length.
    applyHeaderMask(field.span().first(std::min(field.size(), kSeedFieldSize)));
    return field;
}

std::optional<std::string> readSeedField(std::span<const std::uint8_t> field) {
    if (field.size() < kSeedFieldSize) {
        return std::nullopt;
    }
    // Unmasking works in place, so it is done on a copy and the caller's field stays as it was.
    SecureBytes seed(field.data(), kSeedFieldSize);
    applyHeaderMask(seed.span());
    const std::string_view text = charsOf(seed.span());
    if (!isValidUtf8(text)) {
        return std::nullopt;
    }
    return std::string(text);
}

std::optional<SecureBytes> readHeaderPiece(std::string_view piece) {
    std::optional<SecureBytes> seed = decodeBase64(piece);
    if (!seed) {
        return std::nullopt;
    }
    applyHeaderMask(seed->span());
    if (!isValidUtf8(charsOf(seed->span()))) {
        return std::nullopt;
    }
    return seed;
}

} // namespace vextrel
