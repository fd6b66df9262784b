#pragma once

#include "kernels/sha512_chain.h"
#include "vextrel/gearbox.h"
#include "vextrel/secure_bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vextrel {

// Every cipher stream is the reversed hash chain over the password hash (deriveReversedChain);
// the kinds differ only in the chain's start value, and each kind has one maker here:
//   the XOR stream of a message        seed || hash || seed
//   the selector stream of a message   "gesolvy" || seed || hash || "gesolvy"
//   generation g + 1 of a file's stream  the first 32 bytes of generation g
// Every derivation starts from them: one stream alone (deriveStream, what the Gearbox entries
// run) or two at once (deriveStreamPair, what deriveMessageKeys and StreamGenerations run).
SecureBytes xorStreamStart(std::span<const std::uint8_t> passwordHash,
                           std::string_view messageSeed);
SecureBytes selectorStreamStart(std::span<const std::uint8_t> passwordHash,
                                std::string_view messageSeed);
// generation holds at least kRenewalSeedSize bytes.
SecureBytes nextGenerationStart(std::span<const std::uint8_t> generation);

// How much of a stream's chain to derive.
struct StreamRun {
    std::size_t steps = kStreamSteps;
    // The stream's first 64 * kept bytes only (see deriveReversedChain).
    std::size_t kept = kAllDigests;
    // For one stream, its steps; for a pair, both chains' steps together (of 2 * steps).
    const ChainProgress* progress = nullptr;
};

// The stream whose chain starts at start: 64 * min(run.kept, run.steps) bytes.
SecureBytes deriveStream(std::span<const std::uint8_t> start,
                         std::span<const std::uint8_t> passwordHash, const StreamRun& run);

// Two streams over one password hash at once, one on the calling thread and one on a partner
// thread (deriveTwoChains), at the cost of one: byte for byte what deriveStream gives each.
// outA and outB hold 64 * min(run.kept, run.steps) bytes each. sideWork as in TwoChains.
struct StreamPair {
    std::span<const std::uint8_t> startA;
    std::uint8_t* outA = nullptr;
    std::span<const std::uint8_t> startB;
    std::uint8_t* outB = nullptr;
};
void deriveStreamPair(const StreamPair& streams, std::span<const std::uint8_t> passwordHash,
                      const StreamRun& run, const ChainSideWork* sideWork = nullptr);

// The shuffle key of a message: SHA-512(seed || last digest of the selector chain), where that
// digest is the first 64 bytes of the selector stream read backwards.
SecureBytes makeShuffleKey(std::string_view messageSeed,
                           std::span<const std::uint8_t> selectorStream);
// The indices, into the fixed sets, of the 16 working tables a shuffle key chooses.
std::array<std::uint8_t, kWorkingTableCount>
chooseTableIndices(std::span<const std::uint8_t> shuffleKey);
// The working tables of a message for tableMode ("enc" the fixed set, anything else its
// inverse), chosen by the shuffle key of the seed and the selector stream; the stream needs only
// its first 64 bytes.
WorkingTables chooseWorkingTables(std::string_view messageSeed,
                                  std::span<const std::uint8_t> selectorStream,
                                  std::string_view tableMode);

} // namespace vextrel
