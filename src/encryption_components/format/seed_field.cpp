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
    applyHeaderMask(field.span().first(std::min(field.size(), kSeedFieldSize)));
    return field;
}

std::optional<std::string> readSeedField(std::span<const std::uint8_t> field) {
    if (field.size() < kSeedFieldSize) {
        return std::nullopt;
    }
    SecureBytes seed(field.data(), kSeedFieldSize);
    applyHeaderMask(seed.span());
    if (!isWellFormedUtf8(seed.span())) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(seed.data()), seed.size());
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

bool isWellFormedUtf8(std::span<const std::uint8_t> bytes) noexcept {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned b = bytes[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t follow = 0;
        unsigned low = 0x80;
        unsigned high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            follow = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            follow = 2;
            low = b == 0xE0 ? 0xA0 : 0x80;  // overlong
            high = b == 0xED ? 0x9F : 0xBF; // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            follow = 3;
            low = b == 0xF0 ? 0x90 : 0x80;  // overlong
            high = b == 0xF4 ? 0x8F : 0xBF; // above U+10FFFF
        } else {
            return false;
        }
        if (bytes.size() - i <= follow) {
            return false;
        }
        if (bytes[i + 1] < low || bytes[i + 1] > high) {
            return false;
        }
        for (std::size_t k = 2; k <= follow; ++k) {
            if ((bytes[i + k] & 0xC0u) != 0x80u) {
                return false;
            }
        }
        i += follow + 1;
    }
    return true;
}

} // namespace vextrel
