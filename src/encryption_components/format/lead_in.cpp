/*
 * Builds and parses the block that opens an encrypted body. Both makers share one routine for the
 * length byte, padding and chain seed, and the file maker then appends the plain length. The
 * reader goes the other way, and hands out views instead of copies.
 */
#include "format/lead_in.h"

#include "vextrel/byte_views.h"

#include <stdexcept>

namespace vextrel {
namespace {

SecureBytes leadInStart(LeadInKind kind, std::string_view padding,
                        std::span<const std::uint8_t> chainSeed) {
    SecureBytes leadIn;
    leadIn.reserve(leadInSize(kind, padding.size()));
    // One byte holds the length, which is why padding stops at 255 characters.
    leadIn.push_back(static_cast<std::uint8_t>(padding.size()));
    leadIn.append(bytesOf(padding));
    leadIn.append(chainSeed);
    return leadIn;
}

} // namespace

SecureBytes makeTextLeadIn(std::string_view padding, std::span<const std::uint8_t> chainSeed) {
    return leadInStart(LeadInKind::text, padding, chainSeed);
}

SecureBytes makeFileLeadIn(std::string_view padding, std::span<const std::uint8_t> chainSeed,
                           std::uint64_t plainLength) {
    SecureBytes leadIn = leadInStart(LeadInKind::file, padding, chainSeed);
    // Writes the top byte first: a length of 0x0102 becomes six zero bytes, then 01 and 02.
    for (int shift = 56; shift >= 0; shift -= 8) {
        leadIn.push_back(static_cast<std::uint8_t>(plainLength >> shift));
    }
    return leadIn;
}

LeadIn readLeadIn(LeadInKind kind, std::span<const std::uint8_t> bytes) {
    // The empty check comes first because bytes[0] does not exist in an empty span. With 100 in
    // that byte, a text needs 1 + 100 + 16 = 117 bytes and a file 125.
    if (bytes.empty() || bytes.size() < leadInSize(kind, bytes[0])) {
        throw std::invalid_argument("the bytes are shorter than their lead-in block");
    }
    const std::size_t paddingLength = bytes[0];
    LeadIn leadIn;
    // These views point into the caller's buffer, which must outlive the returned LeadIn.
    leadIn.block = bytes.first(leadInSize(kind, paddingLength));
    leadIn.chainSeed = bytes.subspan(1 + paddingLength, kChainSeedSize);
    if (kind == LeadInKind::file) {
        std::uint64_t field = 0;
        for (const std::uint8_t byte :
             bytes.subspan(1 + paddingLength + kChainSeedSize, kPlainLengthSize)) {
            field = (field << 8) | byte;
        }
        // The field is gathered unsigned and turned signed only here, so eight FF bytes read as
        // -1.
        leadIn.plainLength = static_cast<std::int64_t>(field);
    }
    return leadIn;
}

} // namespace vextrel
