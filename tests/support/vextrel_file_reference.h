#pragma once

// A plain model of the .vextrel layout for tests and tools: whole files in memory, one byte at
// a time, every stream generation derived on demand, check blocks listed explicitly. It
// shares only the cipher core with the engine, so the engine's chunking, runs and background
// derivations are checked against the format's own definition.

#include "cipher/check_chain.h"
#include "format/header_mask.h"
#include "vextrel/gearbox.h"

#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace vextrel::test {

inline constexpr std::uint64_t kReferenceCheckBlock = 5'000'000;

// The body's check blocks: 5,000,000 bytes each (blockSize where tests shrink it), a remainder
// of 100 bytes or fewer joining the block before it.
inline std::vector<std::uint64_t> bodyCheckBlocks(std::uint64_t bodyLength,
                                                  std::uint64_t blockSize = kReferenceCheckBlock) {
    std::vector<std::uint64_t> blocks;
    while (bodyLength > blockSize + 100) {
        blocks.push_back(blockSize);
        bodyLength -= blockSize;
    }
    blocks.push_back(bodyLength);
    return blocks;
}

inline CheckValue sha256Parts(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    std::vector<std::uint8_t> all(a.begin(), a.end());
    all.insert(all.end(), b.begin(), b.end());
    CheckValue out{};
    SHA256(all.data(), all.size(), out.data());
    return out;
}

inline CheckValue referenceCheckValue(std::span<const std::uint8_t> chainSeed,
                                      std::span<const std::uint8_t> leadIn,
                                      std::span<const std::uint8_t> body,
                                      const std::vector<std::uint64_t>& blocks) {
    CheckValue value = sha256Parts(chainSeed, {});
    value = sha256Parts(value, leadIn);
    std::uint64_t at = 0;
    for (std::uint64_t size : blocks) {
        value = sha256Parts(value, body.subspan(at, size));
        at += size;
    }
    return value;
}

// Both streams of one file; positions must be asked for in increasing order.
class ReferenceStreams {
public:
    ReferenceStreams(std::span<const std::uint8_t> hash, const std::string& seed,
                     std::string_view tableMode, std::size_t steps)
        : hash_(hash.begin(), hash.end()), steps_(steps), usable_(64 * steps - 32) {
        Gearbox g;
        SubTableData sub = g.makeInitialCipherSubTableData(hash, seed, tableMode, steps);
        selector_ = std::move(sub.selectorStream);
        tables_ = std::move(sub.tables);
        xor_ = g.makeInitialCipherXorData(hash, seed, steps);
    }

    const WorkingTables& tables() const { return tables_; }

    // Selector and XOR byte of cipher position p.
    std::pair<std::uint8_t, std::uint8_t> at(std::uint64_t p) {
        while (p / usable_ > generation_) {
            Gearbox g;
            selector_ = g.makeSubsequentCipherData(hash_, selector_.span().first(32), steps_);
            xor_ = g.makeSubsequentCipherData(hash_, xor_.span().first(32), steps_);
            ++generation_;
        }
        if (p / usable_ != generation_) {
            throw std::logic_error("positions must increase");
        }
        const std::size_t i = 32 + static_cast<std::size_t>(p % usable_);
        return {selector_[i], xor_[i]};
    }

    std::uint8_t encipher(std::uint8_t plain, std::uint64_t p) {
        const auto [s, x] = at(p);
        std::uint8_t out = 0;
        Gearbox::encipherRun(&plain, &out, 1, &s, &x, tables_);
        return out;
    }
    std::uint8_t decipher(std::uint8_t cipher, std::uint64_t p) {
        const auto [s, x] = at(p);
        std::uint8_t out = 0;
        Gearbox::decipherRun(&cipher, &out, 1, &s, &x, tables_);
        return out;
    }

private:
    std::vector<std::uint8_t> hash_;
    std::size_t steps_;
    std::uint64_t usable_;
    std::uint64_t generation_ = 0;
    SecureBytes selector_;
    SecureBytes xor_;
    WorkingTables tables_;
};

inline std::vector<std::uint8_t> seedField(const std::string& seed) {
    std::vector<std::uint8_t> field(seed.begin(), seed.end());
    for (std::size_t i = 0; i < field.size(); ++i) {
        field[i] ^= kHeaderMask[i];
    }
    return field;
}

// What an encrypted file is made of. plainLength is what the lead-in block claims; a writer
// that plays by the rules sets it to body.size().
struct FileRecipe {
    std::string seed; // 64 characters
    std::string padding;
    std::array<std::uint8_t, 16> chainSeed{};
    std::int64_t plainLength = 0;
    std::vector<std::uint8_t> body;
};

inline std::vector<std::uint8_t> leadInOf(const FileRecipe& r) {
    std::vector<std::uint8_t> leadIn;
    leadIn.push_back(static_cast<std::uint8_t>(r.padding.size()));
    leadIn.insert(leadIn.end(), r.padding.begin(), r.padding.end());
    leadIn.insert(leadIn.end(), r.chainSeed.begin(), r.chainSeed.end());
    for (int shift = 56; shift >= 0; shift -= 8) {
        leadIn.push_back(
            static_cast<std::uint8_t>(static_cast<std::uint64_t>(r.plainLength) >> shift));
    }
    return leadIn;
}

// The file a correct writer makes from the recipe (the check value covers the body as it is).
inline std::vector<std::uint8_t> encodeFile(const FileRecipe& r, std::span<const std::uint8_t> hash,
                                            std::size_t steps,
                                            std::uint64_t checkBlock = kReferenceCheckBlock) {
    ReferenceStreams streams(hash, r.seed, "enc", steps);
    std::vector<std::uint8_t> file = seedField(r.seed);
    const std::vector<std::uint8_t> leadIn = leadInOf(r);
    std::uint64_t p = 0;
    for (std::uint8_t b : leadIn) {
        file.push_back(streams.encipher(b, p++));
    }
    for (std::uint8_t b : r.body) {
        file.push_back(streams.encipher(b, p++));
    }
    const CheckValue check = referenceCheckValue(r.chainSeed, leadIn, r.body,
                                                 bodyCheckBlocks(r.body.size(), checkBlock));
    file.insert(file.end(), check.begin(), check.end());
    return file;
}

// A well-formed file taken apart: everything between the lead-in block and the last 32
// bytes is the body.
struct DecodedFile {
    FileRecipe recipe;
    std::vector<std::uint8_t> leadIn;
    CheckValue storedCheck{};
};

inline DecodedFile decodeFile(std::span<const std::uint8_t> file,
                              std::span<const std::uint8_t> hash, std::size_t steps) {
    if (file.size() < 64 + 25 + 32) {
        throw std::runtime_error("too short");
    }
    DecodedFile d;
    std::string seed(64, '\0');
    for (std::size_t i = 0; i < 64; ++i) {
        seed[i] = static_cast<char>(file[i] ^ kHeaderMask[i]);
    }
    d.recipe.seed = seed;
    ReferenceStreams streams(hash, seed, "dec", steps);
    std::uint64_t p = 0;
    std::size_t at = 64;
    auto next = [&] { return streams.decipher(file[at++], p++); };
    const std::size_t n = next();
    d.leadIn.push_back(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        d.leadIn.push_back(next());
    }
    for (std::size_t i = 0; i < 24; ++i) {
        d.leadIn.push_back(next());
    }
    d.recipe.padding.assign(d.leadIn.begin() + 1, d.leadIn.begin() + 1 + static_cast<long>(n));
    std::copy_n(d.leadIn.begin() + 1 + static_cast<long>(n), 16, d.recipe.chainSeed.begin());
    std::uint64_t length = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        length = (length << 8) | d.leadIn[1 + n + 16 + i];
    }
    d.recipe.plainLength = static_cast<std::int64_t>(length);
    while (at < file.size() - 32) {
        d.recipe.body.push_back(next());
    }
    std::copy_n(file.end() - 32, 32, d.storedCheck.begin());
    return d;
}

} // namespace vextrel::test
