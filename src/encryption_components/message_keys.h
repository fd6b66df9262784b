#pragma once

#include "vextrel/gearbox.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace vextrel {

// The key material of one message: the selector stream with its working tables, and the XOR
// stream. The buffers wipe themselves when dropped.
struct MessageKeys {
    SecureBytes selectorStream;
    WorkingTables tables;
    SecureBytes xorStream;
};

// Steps both chains have done together, of 2 * steps.
using MessageKeysProgress = std::function<void(std::size_t stepsDone, std::size_t stepsTotal)>;

// Derives both streams of a message at the same time, the selector chain on a second thread
// and the XOR chain on the calling one, so that a message costs the time of one chain rather
// than two. The chains only read the password hash; the caller may wipe it once this returns.
// progress, when given, is called on the calling thread only, every few thousand steps.
MessageKeys deriveMessageKeys(const Gearbox& gearbox, std::span<const std::uint8_t> passwordHash,
                              std::string_view messageSeed, std::string_view tableMode,
                              std::size_t steps, const MessageKeysProgress* progress = nullptr);

} // namespace vextrel
