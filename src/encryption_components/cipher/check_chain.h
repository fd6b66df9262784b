#pragma once

#include "format/lead_in.h"

#include <openssl/sha.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vextrel {

inline constexpr std::size_t kCheckValueSize = 32;
using CheckValue = std::array<std::uint8_t, kCheckValueSize>;

// The SHA-256 check chain over the plain bytes of a message. It starts at SHA-256 of the chain
// seed; bytes absorbed go into the open check block, and closing the block makes the new value
// SHA-256(old value || block). The block is never held in memory: a running digest fed with
// the old value and then the block's bytes gives the same result, so a message of any length
// (or a file claiming any length) costs a fixed amount of memory.
class CheckChain {
public:
    explicit CheckChain(std::span<const std::uint8_t> chainSeed);
    // The chain of a message as both formats start it: at SHA-256 of the lead-in block's chain
    // seed, with the whole plain lead-in block absorbed and closed as its first block.
    explicit CheckChain(const LeadIn& leadIn);
    ~CheckChain();
    CheckChain(const CheckChain&) = delete;
    CheckChain& operator=(const CheckChain&) = delete;

    void absorb(const std::uint8_t* bytes, std::size_t count);
    void absorb(std::span<const std::uint8_t> bytes) { absorb(bytes.data(), bytes.size()); }
    // Bytes absorbed since the open block began.
    std::uint64_t openBlockSize() const noexcept { return openBlockSize_; }
    void closeBlock();
    // Closes the open block (possibly empty) and returns the check value.
    CheckValue finish();

private:
    void openBlock();

    SHA256_CTX ctx_{};
    CheckValue value_{};
    std::uint64_t openBlockSize_ = 0;
};

} // namespace vextrel
