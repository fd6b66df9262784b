/*
 * Enciphers and deciphers the body of a text message and returns its check value. Both directions
 * first make sure that the cipher streams reach the end of the body, then work through it slice by
 * slice, with one offset serving the body and both streams. Enciphering gathers each slice in a
 * scratch buffer and writes it out as base64, while deciphering works in place. In both directions
 * the check value is computed last, over the plain bytes.
 */
#include "cipher/text_body.h"

#include "format/base64.h"
#include "format/lead_in.h"

#include <algorithm>
#include <stdexcept>

namespace vextrel {
namespace {

// Slices are a multiple of 3 bytes so that each one encodes to base64 without padding, and
// small enough that what was just enciphered is still in cache when it is encoded.
constexpr std::size_t kSlice = 3 << 18;

// The slice loops index the streams through raw pointers with no bound of their own, so this has
// to pass before they run. Longer streams are accepted and their tail goes unused.
void requireStreamsCover(const MessageKeys& keys, std::size_t bodySize) {
    if (bodySize > keys.xorStream.size() || bodySize > keys.selectorStream.size()) {
        throw std::out_of_range("the body outgrows the cipher streams");
    }
}

// Feeds plain bytes to the chain, closing the open block whenever it reaches blockSize, so
// that a text whose length is a multiple of blockSize ends with an empty open block.
void absorbInBlocks(CheckChain& chain, std::span<const std::uint8_t> bytes, std::size_t blockSize) {
    while (!bytes.empty()) {
        // The room allows for what the chain already holds open. With blockSize 16 and an empty
        // open block, 40 bytes go in as 16, 16 and 8, and the last 8 stay open. blockSize must be
        // above zero, or the loop would not advance.
        const std::size_t room = blockSize - static_cast<std::size_t>(chain.openBlockSize());
        const std::size_t take = std::min(room, bytes.size());
        chain.absorb(bytes.first(take));
        bytes = bytes.subspan(take);
        if (chain.openBlockSize() == blockSize) {
            chain.closeBlock();
        }
    }
}

CheckValue checkValueOf(const LeadIn& leadIn, std::span<const std::uint8_t> plain,
                        std::size_t blockSize) {
    CheckChain chain(leadIn);
    absorbInBlocks(chain, plain, blockSize);
    return chain.finish();
}

class BodyEncipherer {
public:
    BodyEncipherer(std::span<const std::uint8_t> leadIn, std::span<const std::uint8_t> plain,
                   const MessageKeys& keys, char* out)
        : leadIn_(leadIn), plain_(plain), keys_(keys), out_(out),
          total_(leadIn.size() + plain.size()) {}

    std::size_t total() const noexcept { return total_; }

    void run(const BodyProgress* progress) {
        SecureBytes scratch(std::min(kSlice, total_));
        for (std::size_t pos = 0; pos < total_;) {
            const std::size_t n = std::min(kSlice, total_ - pos);
            gather(pos, n, scratch.data());
            Gearbox::encipherRun(scratch.data(), scratch.data(), n,
                                 keys_.selectorStream.data() + pos, keys_.xorStream.data() + pos,
                                 keys_.tables);
            // pos is a multiple of 3 here, so the division is exact: the second slice starts at
            // body byte 786432 and its text at character 1048576.
            encodeBase64To({scratch.data(), n}, out_ + pos / 3 * 4);
            pos += n;
            if (progress != nullptr) {
                (*progress)(pos, total_);
            }
        }
    }

private:
    // Body bytes [pos, pos + n): the lead-in block first, then the plain bytes.
    void gather(std::size_t pos, std::size_t n, std::uint8_t* dst) const {
        if (pos < leadIn_.size()) {
            const std::size_t k = std::min(n, leadIn_.size() - pos);
            std::copy_n(leadIn_.data() + pos, k, dst);
            pos += k;
            n -= k;
            dst += k;
        }
        // A lead-in block no longer than a slice ends within the first one, so pos has reached its
        // end here and the subtraction does not wrap. With a 20-byte lead-in block, the slice at
        // 786432 starts at plain byte 786412.
        std::copy_n(plain_.data() + (pos - leadIn_.size()), n, dst);
    }

    std::span<const std::uint8_t> leadIn_, plain_;
    const MessageKeys& keys_;
    char* out_;
    std::size_t total_;
};

} // namespace

CheckValue encipherTextBody(std::span<const std::uint8_t> leadIn,
                            std::span<const std::uint8_t> plain, const MessageKeys& keys,
                            std::size_t checkBlockSize, char* out, const BodyProgress* progress) {
    BodyEncipherer encipherer(leadIn, plain, keys, out);
    requireStreamsCover(keys, encipherer.total());
    encipherer.run(progress);
    return checkValueOf(readLeadIn(LeadInKind::text, leadIn), plain, checkBlockSize);
}

CheckValue decipherTextBody(SecureBytes& body, const MessageKeys& keys, std::size_t checkBlockSize,
                            const std::function<void(std::span<const std::uint8_t>)>& withPlain,
                            const BodyProgress* progress) {
    const std::size_t total = body.size();
    requireStreamsCover(keys, total);
    const std::uint8_t* selector = keys.selectorStream.data();
    const std::uint8_t* xorBytes = keys.xorStream.data();
    const auto decipher = [&](std::size_t from, std::size_t to, const BodyProgress* report) {
        for (std::size_t pos = from; pos < to;) {
            const std::size_t n = std::min(kSlice, to - pos);
            Gearbox::decipherRun(body.data() + pos, body.data() + pos, n, selector + pos,
                                 xorBytes + pos, keys.tables);
            pos += n;
            if (report != nullptr) {
                (*report)(pos, total);
            }
        }
    };

    // The first byte tells how long the lead-in block is.
    decipher(0, std::min<std::size_t>(1, total), nullptr);
    // The empty body is ruled out first, because body[0] would not exist.
    if (total == 0 || total < leadInSize(LeadInKind::text, body[0])) {
        throw std::invalid_argument("the body is shorter than its lead-in block");
    }
    // Byte 0 is already plain and a second pass would garble it. Positions are absolute, so
    // starting at 1 still meets the right stream bytes.
    decipher(1, total, progress);

    const LeadIn leadIn = readLeadIn(LeadInKind::text, body.span());
    const auto plain = body.span().subspan(leadIn.block.size());
    // The span points into body. If withPlain throws, no check value is returned.
    withPlain(plain);
    return checkValueOf(leadIn, plain, checkBlockSize);
}

} // namespace vextrel
