/*
 * Builds the start values of the two streams, runs the chains that expand them, and selects the
 * working tables. The selector stream feeds the table choice: its first 64 bytes and the message
 * seed are hashed into a shuffle key, which orders the 64 table positions. The leading positions
 * then pick tables from the forward or the inverse set.
 */
#include "cipher/streams.h"

#include "cipher/cipher_tables.h"
#include "format/file_format.h"
#include "vextrel/byte_views.h"
#include "vextrel/direction.h"

#include <algorithm>
#include <stdexcept>

namespace vextrel {
namespace {

constexpr std::string_view kSelectorLabel = "gesolvy";

} // namespace

SecureBytes xorStreamStart(std::span<const std::uint8_t> passwordHash,
                           std::string_view messageSeed) {
    SecureBytes start;
    start.append(bytesOf(messageSeed));
    start.append(passwordHash);
    start.append(bytesOf(messageSeed));
    return start;
}

// The label at both ends gives this stream a different start value from the XOR stream, though
// both use the same hash and seed.
SecureBytes selectorStreamStart(std::span<const std::uint8_t> passwordHash,
                                std::string_view messageSeed) {
    SecureBytes start;
    start.append(bytesOf(kSelectorLabel));
    start.append(bytesOf(messageSeed));
    start.append(passwordHash);
    start.append(bytesOf(kSelectorLabel));
    return start;
}

SecureBytes nextGenerationStart(std::span<const std::uint8_t> generation) {
    if (generation.size() < kRenewalSeedSize) {
        throw std::logic_error("a generation shorter than the next one's start value");
    }
    return SecureBytes(generation.first(kRenewalSeedSize));
}

SecureBytes deriveStream(std::span<const std::uint8_t> start,
                         std::span<const std::uint8_t> passwordHash, const StreamRun& run) {
    SecureBytes stream = SecureBytes::uninitialized(64 * std::min(run.kept, run.steps));
    deriveReversedChain(start, passwordHash, run.steps, stream.data(), run.progress, run.kept);
    return stream;
}

// Each output buffer must have room for 64 * run.kept bytes.
void deriveStreamPair(const StreamPair& streams, std::span<const std::uint8_t> passwordHash,
                      const StreamRun& run, const ChainSideWork* sideWork) {
    TwoChains chains;
    chains.startA = streams.startA;
    chains.startB = streams.startB;
    chains.hash = passwordHash;
    chains.steps = run.steps;
    chains.outA = streams.outA;
    chains.outB = streams.outB;
    chains.kept = run.kept;
    chains.progress = run.progress;
    chains.sideWork = sideWork;
    deriveTwoChains(chains);
}

SecureBytes makeShuffleKey(std::string_view messageSeed,
                           std::span<const std::uint8_t> selectorStream) {
    std::array<std::uint8_t, 64> lastDigest{};
    const std::size_t n = std::min<std::size_t>(64, selectorStream.size());
    for (std::size_t k = 0; k < n; ++k) {
        // The stream is the chain reversed, so reading its first 64 bytes backwards restores the
        // chain's last digest. A shorter stream leaves zeros at the end: with 10 bytes, entry 0 is
        // stream byte 9 and entries 10 to 63 stay zero.
        lastDigest[k] = selectorStream[n - 1 - k];
    }
    SecureBytes key = sha512Of({bytesOf(messageSeed), std::span<const std::uint8_t>(lastDigest)});
    secureWipe(lastDigest.data(), lastDigest.size());
    return key;
}

std::array<std::uint8_t, kWorkingTableCount>
chooseTableIndices(std::span<const std::uint8_t> shuffleKey) {
    // Shuffling the positions is the same as shuffling copies of both sets in step.
    std::array<std::uint8_t, 64> order{};
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<std::uint8_t>(i);
    }
    std::size_t j = 0;
    for (std::size_t i = order.size() - 1; i >= 1; --i, ++j) {
        // A Fisher-Yates shuffle from the top down, one key byte per swap. The first step has i =
        // 63, so a key byte of 200 gives 200 % 64 = 8 and swaps positions 63 and 8. The key must
        // not be empty, as its size is a divisor.
        const std::size_t e = shuffleKey[j % shuffleKey.size()] % (i + 1);
        std::swap(order[i], order[e]);
    }
    std::array<std::uint8_t, kWorkingTableCount> chosen{};
    // Swaps keep the order a permutation of 0 to 63, so no table is chosen twice.
    std::copy_n(order.begin(), chosen.size(), chosen.begin());
    return chosen;
}

WorkingTables chooseWorkingTables(std::string_view messageSeed,
                                  std::span<const std::uint8_t> selectorStream,
                                  std::string_view tableMode) {
    const SecureBytes key = makeShuffleKey(messageSeed, selectorStream);
    // Any mode other than kEncryptTableMode takes the inverse set. The indices do not depend on
    // the mode, so with the same seed and selector stream, working table i for deciphering undoes
    // table i for enciphering.
    const auto& set = tableMode == kEncryptTableMode ? kTableSet : kInverseTableSet;
    SecureBytes tables(kWorkingTableCount * 256);
    const auto indices = chooseTableIndices(key.span());
    for (std::size_t i = 0; i < kWorkingTableCount; ++i) {
        std::copy(set[indices[i]].begin(), set[indices[i]].end(), tables.data() + 256 * i);
    }
    return WorkingTables(std::move(tables));
}

} // namespace vextrel
