#pragma once

#include "vextrel/cipher_tables.h"
#include "vextrel/direction.h"
#include "vextrel/secure_bytes.h"
#include "vextrel/sha512_chain.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vextrel {

inline constexpr std::size_t kPasswordHashSize = 64;
inline constexpr std::size_t kMessageSeedLength = 64;
inline constexpr std::size_t kChainSeedSize = 16;
inline constexpr std::size_t kStreamSteps = 250'000;
inline constexpr std::size_t kStreamLength = kStreamSteps * 64;
inline constexpr std::size_t kWorkingTableCount = 16;
inline constexpr std::string_view kRandomAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The 16 tables chosen for one message, contiguous (table i at bytes 256 i .. 256 i + 255) so
// the byte transform indexes one small block of memory. Wiped when dropped.
class WorkingTables {
public:
    WorkingTables() = default;
    explicit WorkingTables(SecureBytes bytes) : bytes_(std::move(bytes)) {}

    std::size_t size() const noexcept { return bytes_.size() / 256; }
    bool empty() const noexcept { return bytes_.empty(); }
    const std::uint8_t* table(std::size_t i) const noexcept { return bytes_.data() + 256 * i; }
    const std::uint8_t* data() const noexcept { return bytes_.data(); }
    void clear() noexcept { bytes_.clear(); }

private:
    SecureBytes bytes_;
};

struct SubTableData {
    SecureBytes selectorStream;
    WorkingTables tables;
};

// The cipher core. Holds nothing between calls; every result belongs to the caller, who wipes
// it when done (the buffer types do so on destruction).
class Gearbox {
public:
    // SHA-512 of "qolvend_ui" || password || " +~+~+~+".
    SecureBytes basicPasswordHash(std::span<const std::uint8_t> password) const;
    SecureBytes basicPasswordHash(std::string_view password) const;

    // 16 bytes from the secure random source (the chain seed).
    SecureBytes generateRandomBytes() const;
    // count characters of the random alphabet, each an unbiased draw.
    std::string generateRandomString(std::size_t count) const;
    // max(0, 100 - plainLength) + a draw below 50 characters of the random alphabet.
    std::string makePadding(std::int64_t plainLength) const;
    // Constant-time comparison: visits every index when the lengths are equal.
    static bool bytesEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

    // Streams of 64 * steps bytes. Production code always uses the default step count; a
    // shorter count only serves quick tests and fuzzing.
    SecureBytes makeInitialCipherXorData(std::span<const std::uint8_t> passwordHash,
                                         std::string_view messageSeed,
                                         std::size_t steps = kStreamSteps,
                                         const ChainProgress* progress = nullptr) const;
    SubTableData makeInitialCipherSubTableData(std::span<const std::uint8_t> passwordHash,
                                               std::string_view messageSeed,
                                               std::string_view tableMode,
                                               std::size_t steps = kStreamSteps,
                                               const ChainProgress* progress = nullptr) const;
    SecureBytes makeSubsequentCipherData(std::span<const std::uint8_t> passwordHash,
                                         std::span<const std::uint8_t> startValue,
                                         std::size_t steps = kStreamSteps,
                                         const ChainProgress* progress = nullptr) const;

    // The start values of a message's two chains (seed || hash || seed, and "gesolvy" || seed
    // || hash || "gesolvy"), for callers that derive both chains together.
    static SecureBytes xorStartValue(std::span<const std::uint8_t> passwordHash,
                                     std::string_view messageSeed);
    static SecureBytes selectorStartValue(std::span<const std::uint8_t> passwordHash,
                                          std::string_view messageSeed);
    // The working tables of a message for tableMode, chosen by the shuffle key that the seed and
    // the selector stream give; the stream needs only its first 64 bytes.
    static WorkingTables chooseWorkingTables(std::string_view messageSeed,
                                             std::span<const std::uint8_t> selectorStream,
                                             std::string_view tableMode);

    // The shuffle key of a message: SHA-512(seed || last digest of the selector chain), where
    // that digest is the first 64 bytes of the selector stream read backwards.
    static SecureBytes makeShuffleKey(std::string_view messageSeed,
                                      std::span<const std::uint8_t> selectorStream);
    // The indices, into the fixed sets, of the 16 working tables a shuffle key chooses.
    static std::array<std::uint8_t, kWorkingTableCount>
    chooseTableIndices(std::span<const std::uint8_t> shuffleKey);

    // The byte transform over a run of count bytes; selector and xorBytes point at the stream
    // bytes of the run's first position. in and out are the same buffer or do not overlap.
    static void encipherRun(const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                            const std::uint8_t* selector, const std::uint8_t* xorBytes,
                            const WorkingTables& tables) noexcept;
    static void decipherRun(const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                            const std::uint8_t* selector, const std::uint8_t* xorBytes,
                            const WorkingTables& tables) noexcept;
};

} // namespace vextrel
