#pragma once

// The direction of a run. Inside the code a run is encrypting or decrypting; the texts "enc",
// "dec", "encrypt" and "decrypt" exist only where the documented interfaces take them: the
// table mode handed to the gearbox and the wait screen's mode, and the batch argument's mode.

#include <optional>
#include <string_view>

namespace vextrel {

enum class Direction { encrypt, decrypt };

// The table mode and the wait screen's mode: "enc" or "dec".
inline constexpr std::string_view kEncryptTableMode = "enc";
inline constexpr std::string_view kDecryptTableMode = "dec";
// The mode of a file batch's argument list: "encrypt" or "decrypt".
inline constexpr std::string_view kEncryptBatchMode = "encrypt";
inline constexpr std::string_view kDecryptBatchMode = "decrypt";

constexpr std::string_view tableModeOf(Direction direction) noexcept {
    return direction == Direction::encrypt ? kEncryptTableMode : kDecryptTableMode;
}

constexpr std::string_view batchModeOf(Direction direction) noexcept {
    return direction == Direction::encrypt ? kEncryptBatchMode : kDecryptBatchMode;
}

// The direction a batch mode names; nothing for any other text, which a batch refuses.
constexpr std::optional<Direction> directionOfBatchMode(std::string_view mode) noexcept {
    if (mode == kEncryptBatchMode) {
        return Direction::encrypt;
    }
    if (mode == kDecryptBatchMode) {
        return Direction::decrypt;
    }
    return std::nullopt;
}

} // namespace vextrel
