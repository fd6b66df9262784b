#pragma once

#include "kernels/sha512_chain.h"
#include "vextrel/direction.h"
#include "vextrel/gearbox.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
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

// For KeyDerivation::streamBytes: the whole of both streams.
inline constexpr std::size_t kWholeStreams = std::numeric_limits<std::size_t>::max();

struct KeyDerivation {
    std::size_t steps = kStreamSteps;
    // How many bytes of each stream the message reads. A stream is its chain reversed, so its
    // first bytes come from the chain's last digests: only those are kept, and a short text
    // holds a few kilobytes of stream rather than two whole streams. The shuffle key needs the
    // first 64 bytes, so at least those are kept.
    std::size_t streamBytes = kWholeStreams;
    // Called on the calling thread only, every few thousand steps; may throw to stop.
    const MessageKeysProgress* progress = nullptr;
    // Done while one chain waits for the other (see TwoChains).
    const ChainSideWork* sideWork = nullptr;
};

// Derives both streams of a message at the same time, on two threads, so that a message costs the
// time of one chain rather than two, and chooses its working tables for the direction. The chains
// only read the password hash; the caller may wipe it once this returns.
MessageKeys deriveMessageKeys(std::span<const std::uint8_t> passwordHash,
                              std::string_view messageSeed, Direction direction,
                              const KeyDerivation& how);

} // namespace vextrel
