// The password hash takes OpenSSL's low-level SHA-512 (deprecated in OpenSSL 3, still present
// and fully supported; see sha512_chain.cpp) and the random material comes straight from the
// operating system's secure random source: neither sets up OpenSSL's providers, which the
// generic digest and random interfaces do on first use, at some 4 ms of every process's start.
#define OPENSSL_API_COMPAT 0x10101000L
#include "vextrel/gearbox.h"

#include "support/fault_points.h"
#include "support/platform.h"
#include "vextrel/byte_views.h"
#include "vextrel/messages.h"

#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace vextrel {
namespace {

using faults::Point;

constexpr std::string_view kHashPrefix = "qolvend_ui";
constexpr std::string_view kHashSuffix = " +~+~+~+";
constexpr std::string_view kSelectorLabel = "gesolvy";

SecureBytes sha512Of(std::initializer_list<std::span<const std::uint8_t>> parts) {
    SecureBytes digest(64);
    SHA512_CTX ctx{};
    const WipeOnExit ctxWipe{&ctx, sizeof ctx};
    bool ok = faults::succeeded(Point::digest, SHA512_Init(&ctx) == 1);
    for (const auto& part : parts) {
        ok = ok &&
             faults::succeeded(Point::digest, SHA512_Update(&ctx, part.data(), part.size()) == 1);
    }
    ok = ok && faults::succeeded(Point::digest, SHA512_Final(digest.data(), &ctx) == 1);
    if (!ok) {
        throw std::runtime_error(std::string(kReasonSha512Failed));
    }
    return digest;
}

// The operating system's secure random source: BCryptGenRandom on Windows, getentropy (at
// most 256 bytes a call; on Linux the getrandom system call, which waits until the system's
// generator is seeded) elsewhere.
bool systemRandom(std::uint8_t* out, std::size_t count) noexcept {
#ifdef _WIN32
    return BCryptGenRandom(nullptr, out, static_cast<ULONG>(count),
                           BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
#else
    constexpr std::size_t kMostPerCall = 256;
    for (std::size_t done = 0; done < count; done += kMostPerCall) {
        if (getentropy(out + done, std::min(count - done, kMostPerCall)) != 0) {
            return false;
        }
    }
    return true;
#endif
}

void fillRandom(std::uint8_t* out, std::size_t count) {
    if (count > 0 && !faults::succeeded(Point::random, systemRandom(out, count))) {
        throw std::runtime_error(std::string(kReasonRandomSourceFailed));
    }
}

// Unbiased draws below m (m <= 256) by rejecting the bytes above the largest multiple of m.
class RandomDraws {
public:
    std::size_t below(std::size_t m) {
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
    ~RandomDraws() { secureWipe(pool_.data(), pool_.size()); }

private:
    std::array<std::uint8_t, 256> pool_{};
    std::size_t next_ = pool_.size();
};

SecureBytes deriveStream(std::span<const std::uint8_t> start, std::span<const std::uint8_t> hash,
                         std::size_t steps, const ChainProgress* progress) {
    SecureBytes stream = SecureBytes::uninitialized(64 * steps);
    deriveReversedChain(start, hash, steps, stream.data(), progress);
    return stream;
}

} // namespace

SecureBytes Gearbox::basicPasswordHash(std::span<const std::uint8_t> password) const {
    return sha512Of({bytesOf(kHashPrefix), password, bytesOf(kHashSuffix)});
}

SecureBytes Gearbox::basicPasswordHash(std::string_view password) const {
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
    const std::int64_t fill = plainLength < 100 ? 100 - std::max<std::int64_t>(plainLength, 0) : 0;
    RandomDraws draws;
    return generateRandomString(static_cast<std::size_t>(fill) + draws.below(50));
}

bool Gearbox::bytesEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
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

SecureBytes Gearbox::xorStartValue(std::span<const std::uint8_t> passwordHash,
                                   std::string_view messageSeed) {
    SecureBytes start;
    start.append(bytesOf(messageSeed));
    start.append(passwordHash);
    start.append(bytesOf(messageSeed));
    return start;
}

SecureBytes Gearbox::selectorStartValue(std::span<const std::uint8_t> passwordHash,
                                        std::string_view messageSeed) {
    SecureBytes start;
    start.append(bytesOf(kSelectorLabel));
    start.append(bytesOf(messageSeed));
    start.append(passwordHash);
    start.append(bytesOf(kSelectorLabel));
    return start;
}

WorkingTables Gearbox::chooseWorkingTables(std::string_view messageSeed,
                                           std::span<const std::uint8_t> selectorStream,
                                           std::string_view tableMode) {
    const SecureBytes key = makeShuffleKey(messageSeed, selectorStream);
    const auto& set = tableMode == kEncryptTableMode ? kTableSet : kInverseTableSet;
    SecureBytes tables(kWorkingTableCount * 256);
    const auto indices = chooseTableIndices(key.span());
    for (std::size_t i = 0; i < kWorkingTableCount; ++i) {
        std::copy(set[indices[i]].begin(), set[indices[i]].end(), tables.data() + 256 * i);
    }
    return WorkingTables(std::move(tables));
}

SecureBytes Gearbox::makeInitialCipherXorData(std::span<const std::uint8_t> passwordHash,
                                              std::string_view messageSeed, std::size_t steps,
                                              const ChainProgress* progress) const {
    const SecureBytes start = xorStartValue(passwordHash, messageSeed);
    return deriveStream(start.span(), passwordHash, steps, progress);
}

SubTableData Gearbox::makeInitialCipherSubTableData(std::span<const std::uint8_t> passwordHash,
                                                    std::string_view messageSeed,
                                                    std::string_view tableMode, std::size_t steps,
                                                    const ChainProgress* progress) const {
    const SecureBytes start = selectorStartValue(passwordHash, messageSeed);
    SubTableData result;
    result.selectorStream = deriveStream(start.span(), passwordHash, steps, progress);
    result.tables = chooseWorkingTables(messageSeed, result.selectorStream.span(), tableMode);
    return result;
}

SecureBytes Gearbox::makeSubsequentCipherData(std::span<const std::uint8_t> passwordHash,
                                              std::span<const std::uint8_t> startValue,
                                              std::size_t steps,
                                              const ChainProgress* progress) const {
    return deriveStream(startValue, passwordHash, steps, progress);
}

SecureBytes Gearbox::makeShuffleKey(std::string_view messageSeed,
                                    std::span<const std::uint8_t> selectorStream) {
    std::array<std::uint8_t, 64> lastDigest{};
    const std::size_t n = std::min<std::size_t>(64, selectorStream.size());
    for (std::size_t k = 0; k < n; ++k) {
        lastDigest[k] = selectorStream[n - 1 - k];
    }
    SecureBytes key = sha512Of({bytesOf(messageSeed), std::span<const std::uint8_t>(lastDigest)});
    secureWipe(lastDigest.data(), lastDigest.size());
    return key;
}

std::array<std::uint8_t, kWorkingTableCount>
Gearbox::chooseTableIndices(std::span<const std::uint8_t> shuffleKey) {
    // Shuffling the positions is the same as shuffling copies of both sets in step.
    std::array<std::uint8_t, 64> order{};
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<std::uint8_t>(i);
    }
    std::size_t j = 0;
    for (std::size_t i = order.size() - 1; i >= 1; --i, ++j) {
        const std::size_t e = shuffleKey[j % shuffleKey.size()] % (i + 1);
        std::swap(order[i], order[e]);
    }
    std::array<std::uint8_t, kWorkingTableCount> chosen{};
    std::copy_n(order.begin(), chosen.size(), chosen.begin());
    return chosen;
}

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
