#include "format/seed_field.h"

#include "format/file_format.h"
#include "vextrel/utf8_text.h"

#include <array>
#include <cstdint>

namespace vextrel {

// The header mask, generated with the tables into cipher/cipher_tables.cpp.
extern const std::array<std::uint8_t, 155> kHeaderMask;

SecureBytes makeSeedField(std::string_view messageSeed) {
    SecureBytes field(messageSeed);
    for (std::size_t i = 0; i < field.size() && i < kSeedFieldSize; ++i) {
        field[i] ^= kHeaderMask[i];
    }
    return field;
}

std::optional<std::string> readSeedField(std::span<const std::uint8_t> field) {
    if (field.size() < kSeedFieldSize) {
        return std::nullopt;
    }
    SecureBytes seed(field.data(), kSeedFieldSize);
    for (std::size_t i = 0; i < kSeedFieldSize; ++i) {
        seed[i] ^= kHeaderMask[i];
    }
    const std::string_view text(reinterpret_cast<const char*>(seed.data()), seed.size());
    if (!isValidUtf8(text)) {
        return std::nullopt;
    }
    return std::string(text);
}

} // namespace vextrel
