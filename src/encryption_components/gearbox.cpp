// The random material comes straight from the operating system's secure random source, and the
// password hash takes the low-level SHA-512 of the chains (sha512Of): neither sets up OpenSSL's
// providers, which the generic digest and random interfaces do on first use, at some 4 ms of
// every process's start.
#include "vextrel/gearbox.h"

#include "cipher/cipher_tables.h"
#include "cipher/streams.h"
#include "format/header_mask.h"
#include "kernels/sha512_chain.h"
#include "support/fault_points.h"
#include "support/platform.h"
#include "vextrel/byte_views.h"
#include "vextrel/messages.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace vextrel {
namespace {

using faults::Point;

// Both constants go into every password hash, so changing either one changes the hash of every
// password.
constexpr std::string_view kHashPrefix = "qolvend_ui";
constexpr std::string_view kHashSuffix = " +~+~+~+";
// The operating system's secure random source: BCryptGenRandom on Windows, getentropy (at
// most 256 bytes a call; on Linux the getrandom system call, which waits until the system's
// generator is seeded) elsewhere.
bool systemRandom(std::uint8_t* out, std::size_t count) noexcept {
#ifdef _WIN32
    // A null algorithm handle is only allowed together with the system-preferred flag; a status of
    // 0 means success.
    return BCryptGenRandom(nullptr, out, static_cast<ULONG>(count),
                           BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
#else
    constexpr std::size_t kMostPerCall = 256;
    // Asks in pieces: 600 bytes are fetched as 256, 256 and 88.
    for (std::size_t done = 0; done < count; done += kMostPerCall) {
        if (getentropy(out + done, std::min(count - done, kMostPerCall)) != 0) {
            return false;
        }
    }
    return true;
#endif
}

void fillRandom(std::uint8_t* out, std::size_t count) {
    // A failed source throws, so no caller goes on with a buffer that was not filled. A count of 0
    // asks for nothing and succeeds.
    if (count > 0 && !faults::succeeded(Point::random, systemRandom(out, count))) {
        throw std::runtime_error(std::string(kReasonRandomSourceFailed));
    }
}

// Unbiased draws below m (m <= 256) by rejecting the bytes above the largest multiple of m.
class RandomDraws {
public:
    // m must be from 1 to 256: zero would divide by zero, and a larger m could not be covered by
    // one byte.
    std::size_t below(std::size_t m) {
        // For m = 50 the limit is 250, so bytes 250 to 255 are drawn again. Kept, they would make
        // the results 0 to 5 more likely than the rest. For m = 256 nothing is rejected.
        const std::size_t limit = 256 - (256 % m);
        for (;;) {
            if (next_ == pool_.size()) {
                fillRandom(pool_.data(), pool_.size());
                next_ = 0;
            }
            const std::size_t b = pool_[next_++];
            if (b < limit) {
                return b % m;
            }
        }
    }
    // The pool holds the bytes the draws came from, so it is wiped when the draws end.
    ~RandomDraws() { secureWipe(pool_.data(), pool_.size()); }

private:
    std::array<std::uint8_t, 256> pool_{};
    // Starts at the end of the pool, so the first draw fills it before any of the initial zeros
    // can be used.
    std::size_t next_ = pool_.size();
};

} // namespace

SecureBytes Gearbox::basicPasswordHash(std::span<const std::uint8_t> password) const {
    // Hashes prefix, password and suffix in that order, as one message.
    return sha512Of({bytesOf(kHashPrefix), password, bytesOf(kHashSuffix)});
}

SecureBytes Gearbox::basicPasswordHash(std::string_view password) const {
    // Hands the same bytes to the overload above, so text and raw bytes give equal hashes.
    return basicPasswordHash(bytesOf(password));
}

SecureBytes Gearbox::generateRandomBytes() const {
    SecureBytes bytes(kChainSeedSize);
    fillRandom(bytes.data(), bytes.size());
    return bytes;
}

std::string Gearbox::generateRandomString(std::size_t count) const {
    RandomDraws draws;
    std::string text;
    text.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        text.push_back(kRandomAlphabet[draws.below(kRandomAlphabet.size())]);
    }
    return text;
}

std::string Gearbox::makePadding(std::int64_t plainLength) const {
    // Short plain texts are filled up to 100; a negative length counts as 0. A length of 30 gives
    // a fill of 70, and lengths from 100 up give none.
    const std::int64_t fill = plainLength < 100 ? 100 - std::max<std::int64_t>(plainLength, 0) : 0;
    RandomDraws draws;
    // Adds 0 to 49 more, so a length of 30 gets 70 to 119 characters. The most possible is 149,
    // which fits the one-byte padding length of the lead-in block.
    return generateRandomString(static_cast<std::size_t>(fill) + draws.below(50));
}

bool Gearbox::bytesEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    // Lengths are compared openly, with an early return; only the contents are compared in full.
    if (a.size() != b.size()) {
        return false;
    }
    // volatile keeps the loop from being cut short at the first difference.
    volatile std::uint8_t acc = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        acc = static_cast<std::uint8_t>(acc | (a[i] ^ b[i]));
    }
    return acc == 0;
}

std::span<const std::uint8_t, 155> Gearbox::hideHeaderStream() const {
    // The span has a fixed extent of 155, so this compiles only while the mask has exactly that
    // size.
    return kHeaderMask;
}

SecureBytes Gearbox::makeInitialCipherXorData(std::span<const std::uint8_t> passwordHash,
                                              std::string_view messageSeed,
                                              std::size_t steps) const {
    // The start value mixes the password hash with the message seed, and deriveStream extends it
    // under the same hash. makeSubsequentCipherData differs only in taking its start value from
    // the caller.
    const SecureBytes start = xorStreamStart(passwordHash, messageSeed);
    return deriveStream(start.span(), passwordHash, {.steps = steps});
}

SubTableData Gearbox::makeInitialCipherSubTableData(std::span<const std::uint8_t> passwordHash,
                                                    std::string_view messageSeed,
                                                    std::string_view tableMode,
                                                    std::size_t steps) const {
    const SecureBytes start = selectorStreamStart(passwordHash, messageSeed);
    SubTableData result;
    // The selector stream must exist before the tables are chosen, because chooseWorkingTables
    // reads it.
    result.selectorStream = deriveStream(start.span(), passwordHash, {.steps = steps});
    result.tables = chooseWorkingTables(messageSeed, result.selectorStream.span(), tableMode);
    return result;
}

SecureBytes Gearbox::makeSubsequentCipherData(std::span<const std::uint8_t> passwordHash,
                                              std::span<const std::uint8_t> startValue,
                                              std::size_t steps) const {
    return deriveStream(startValue, passwordHash, {.steps = steps});
}

// Each byte passes through a table, an XOR and a second table. The selector's high four bits
// choose the first table and its low four bits the second, each table being 256 bytes of tables.
// With selector 0x3A and input 0x41, the first lookup is at 0x341 and the second falls in 0xA00 to
// 0xAFF. in and out may be the same buffer, since in[i] is read before out[i] is written.
void Gearbox::encipherRun(const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                          const std::uint8_t* selector, const std::uint8_t* xorBytes,
                          const WorkingTables& tables) noexcept {
    const std::uint8_t* w = tables.data();
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned s = selector[i];
        const unsigned a = w[((s >> 4) << 8) | in[i]];
        const unsigned b = a ^ xorBytes[i];
        out[i] = w[((s & 15u) << 8) | b];
    }
}

// Undoes encipherRun by taking the steps backwards: the low four bits' table, the XOR, then the
// high four bits' table. tables must therefore hold the inverse of each enciphering table at the
// same position, and selector and xorBytes must be the same bytes at the same offsets.
void Gearbox::decipherRun(const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                          const std::uint8_t* selector, const std::uint8_t* xorBytes,
                          const WorkingTables& tables) noexcept {
    const std::uint8_t* v = tables.data();
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned s = selector[i];
        const unsigned b = v[((s & 15u) << 8) | in[i]];
        const unsigned a = b ^ xorBytes[i];
        out[i] = v[((s >> 4) << 8) | a];
    }
}

} // namespace vextrel
