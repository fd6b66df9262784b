#pragma once

// The text ciphertext written out independently of the engine, for tests and fuzz targets:
// header mask, stream positions from 0, the check chain over the lead-in block and 2,500-byte
// blocks of plain bytes, SHA-256 straight from OpenSSL. It shares only the cipher core with
// the engine, and it writes whatever it is given (any padding length, plain bytes that are not
// UTF-8), which the engine's encryptor never would.

#include "format/header_mask.h"
#include "vextrel/gearbox.h"

#include <openssl/sha.h>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vextrel::test {

// The three pieces before base64: header bytes (masked seed), enciphered body, check value.
struct TextCiphertextParts {
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> body;
    std::array<std::uint8_t, 32> check{};
};

// leadIn is the padding-length byte, the padding and the 16-byte chain seed. Needs streams of
// at least leadIn.size() + plain.size() bytes.
inline TextCiphertextParts forgeTextParts(std::span<const std::uint8_t> passwordHash,
                                          std::string_view seed,
                                          std::span<const std::uint8_t> leadIn,
                                          std::span<const std::uint8_t> plain, std::size_t steps) {
    Gearbox g;
    const SubTableData sub = g.makeInitialCipherSubTableData(passwordHash, seed, "enc", steps);
    const SecureBytes xorStream = g.makeInitialCipherXorData(passwordHash, seed, steps);

    TextCiphertextParts parts;
    std::vector<std::uint8_t> body(leadIn.begin(), leadIn.end());
    body.insert(body.end(), plain.begin(), plain.end());
    parts.body.resize(body.size());
    Gearbox::encipherRun(body.data(), parts.body.data(), body.size(), sub.selectorStream.data(),
                         xorStream.data(), sub.tables);

    auto chainStep = [](const std::array<std::uint8_t, 32>& value,
                        std::span<const std::uint8_t> block) {
        std::vector<std::uint8_t> input(value.begin(), value.end());
        input.insert(input.end(), block.begin(), block.end());
        std::array<std::uint8_t, 32> next{};
        SHA256(input.data(), input.size(), next.data());
        return next;
    };
    std::array<std::uint8_t, 32> value{};
    SHA256(leadIn.data() + leadIn.size() - 16, 16, value.data());
    value = chainStep(value, leadIn);
    std::size_t at = 0;
    for (; plain.size() - at >= 2500; at += 2500) {
        value = chainStep(value, plain.subspan(at, 2500));
    }
    parts.check = chainStep(value, plain.subspan(at));

    parts.header.assign(seed.begin(), seed.end());
    for (std::size_t i = 0; i < parts.header.size(); ++i) {
        parts.header[i] ^= kHeaderMask[i];
    }
    return parts;
}

} // namespace vextrel::test
