#pragma once

#include "cipher/check_chain.h"
#include "cipher/message_keys.h"
#include "vextrel/secure_bytes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace vextrel {

// The linear passes over the body of a text message: the lead-in block and then the plain
// bytes, at stream positions from 0, with the check chain beside them. The chain starts at
// SHA-256 of the chain seed (the lead-in's last 16 bytes), folds in the whole lead-in block and
// then the plain bytes in blocks of checkBlockSize; the open block at the end may be empty.

// Body bytes done of all; called on the calling thread only.
using BodyProgress = std::function<void(std::size_t done, std::size_t total)>;

// Enciphers leadIn followed by plain, writes the body piece (the base64 of the enciphered
// body) to out, which must hold base64EncodedLength(leadIn.size() + plain.size()) characters,
// and returns the check value.
CheckValue encipherTextBody(std::span<const std::uint8_t> leadIn,
                            std::span<const std::uint8_t> plain, const MessageKeys& keys,
                            std::size_t checkBlockSize, char* out,
                            const BodyProgress* progress = nullptr);

// Deciphers body in place and returns the check value; withPlain is given the plain bytes
// (after the lead-in block) before the check chain is computed.
// Throws when the body is shorter than the lead-in block its first byte announces.
CheckValue decipherTextBody(SecureBytes& body, const MessageKeys& keys, std::size_t checkBlockSize,
                            const std::function<void(std::span<const std::uint8_t>)>& withPlain,
                            const BodyProgress* progress = nullptr);

} // namespace vextrel
