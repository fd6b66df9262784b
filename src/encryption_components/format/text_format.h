#pragma once

#include "vextrel/gearbox.h"
#include "vextrel/text_limits.h"

#include <cstddef>

namespace vextrel {

// The text ciphertext, as docs/FORMAT.md lays it out section by section: one line of base64,
// the header piece, the body piece and the check piece with nothing between them.

// The header piece: the base64 of the masked message seed (format/seed_field.h).
inline constexpr std::size_t kHeaderPieceLength = 88;
// The check piece: the base64 of the 32-byte check value.
inline constexpr std::size_t kCheckPieceLength = 44;

// Body: the lead-in block (format/lead_in.h, LeadInKind::text), then the plain text, at
// stream positions from 0.

// Check chain: after the lead-in block, the plain bytes in blocks of this many.
inline constexpr std::size_t kTextCheckBlockSize = 2'500;

// Limits (and kTextMaxPlainBytes, kTextMaxCiphertextLength in vextrel/text_limits.h for the
// fronts). The decryptor allows a little slack above the encryptor's limit: the body piece in
// characters, then the body in bytes.
inline constexpr std::size_t kTextMinBodyPieceLength = 18;
inline constexpr std::size_t kTextMaxBodyPieceLength = 23'068'672;
inline constexpr std::size_t kTextMaxBodyBytes = 15'751'000;

static_assert(kHeaderPieceLength == 4 * ((kMessageSeedLength + 2) / 3));
static_assert(kTextMaxCiphertextLength ==
              kHeaderPieceLength + 4 * ((kTextMaxBodyBytes + 2) / 3) + kCheckPieceLength);

} // namespace vextrel
