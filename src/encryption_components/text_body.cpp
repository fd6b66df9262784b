#include "text_body.h"
#include "tuning.h"

#include "base64.h"
#include "partner_thread.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace vextrel {
namespace {

// Slices are a multiple of 3 bytes so that each one encodes to base64 without padding, and
// small enough that what was just enciphered is still in cache when it is encoded.
constexpr std::size_t kSlice = 3 << 18;
// Below this a second thread costs more than it saves.
constexpr std::size_t kParallelFrom = 2 * kSlice;

// Runs other on a second thread while mine runs here, or both here one after the other;
// returns what other returns. If mine throws, the second thread is still waited for.
template <typename Other, typename Mine>
auto together(bool parallel, Other other, Mine mine) -> decltype(other()) {
    if (!parallel || !tuning().textBodyThread) {
        mine();
        return other();
    }
    BesideCall<decltype(other())> beside(std::move(other));
    mine();
    return beside.get();
}

void requireStreamsCover(const MessageKeys& keys, std::size_t bodySize) {
    if (bodySize > keys.xorStream.size() || bodySize > keys.selectorStream.size()) {
        throw std::out_of_range("the body outgrows the cipher streams");
    }
}

// Feeds plain bytes to the chain, closing the open block whenever it reaches blockSize, so
// that a text whose length is a multiple of blockSize ends with an empty open block.
void absorbInBlocks(CheckChain& chain, std::span<const std::uint8_t> bytes, std::size_t blockSize) {
    while (!bytes.empty()) {
        const std::size_t room = blockSize - static_cast<std::size_t>(chain.openBlockSize());
        const std::size_t take = std::min(room, bytes.size());
        chain.absorb(bytes.first(take));
        bytes = bytes.subspan(take);
        if (chain.openBlockSize() == blockSize) {
            chain.closeBlock();
        }
    }
}

CheckValue checkValueOf(std::span<const std::uint8_t> leadIn, std::span<const std::uint8_t> plain,
                        std::size_t blockSize) {
    if (leadIn.size() < kChainSeedSize) {
        throw std::invalid_argument("a lead-in block ends with the chain seed");
    }
    CheckChain chain(leadIn.last(kChainSeedSize));
    chain.absorb(leadIn);
    chain.closeBlock();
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

    // Positions [from, to); from is a multiple of 3.
    void run(std::size_t from, std::size_t to, const BodyProgress* progress) {
        SecureBytes scratch(std::min(kSlice, to - from));
        for (std::size_t pos = from; pos < to;) {
            const std::size_t n = std::min(kSlice, to - pos);
            gather(pos, n, scratch.data());
            Gearbox::encipherRun(scratch.data(), scratch.data(), n,
                                 keys_.selectorStream.data() + pos, keys_.xorStream.data() + pos,
                                 keys_.tables);
            encodeBase64To({scratch.data(), n}, out_ + pos / 3 * 4);
            pos += n;
            const std::size_t done = done_.fetch_add(n, std::memory_order_relaxed) + n;
            if (progress != nullptr) {
                (*progress)(done, total_);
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
        std::copy_n(plain_.data() + (pos - leadIn_.size()), n, dst);
    }

    std::span<const std::uint8_t> leadIn_, plain_;
    const MessageKeys& keys_;
    char* out_;
    std::size_t total_;
    std::atomic<std::size_t> done_{0};
};

} // namespace

CheckValue encipherTextBody(std::span<const std::uint8_t> leadIn,
                            std::span<const std::uint8_t> plain, const MessageKeys& keys,
                            std::size_t checkBlockSize, char* out, const BodyProgress* progress) {
    BodyEncipherer encipherer(leadIn, plain, keys, out);
    const std::size_t total = encipherer.total();
    requireStreamsCover(keys, total);
    const bool parallel = total >= kParallelFrom;
    // The chain costs about 0.45 of enciphering and encoding the same bytes, so the other
    // thread, which runs it first, takes the last 28% of the body.
    const std::size_t split = parallel ? total * 72 / 100 / 3 * 3 : total;
    return together(
        parallel,
        [&] {
            const CheckValue value = checkValueOf(leadIn, plain, checkBlockSize);
            encipherer.run(split, total, nullptr);
            return value;
        },
        [&] { encipherer.run(0, split, progress); });
}

CheckValue decipherTextBody(SecureBytes& body, const MessageKeys& keys, std::size_t checkBlockSize,
                            const std::function<void(std::span<const std::uint8_t>)>& withPlain,
                            const BodyProgress* progress) {
    const std::size_t total = body.size();
    requireStreamsCover(keys, total);
    const std::uint8_t* selector = keys.selectorStream.data();
    const std::uint8_t* xorBytes = keys.xorStream.data();
    std::atomic<std::size_t> done{0};
    const auto decipher = [&](std::size_t from, std::size_t to, const BodyProgress* report) {
        for (std::size_t pos = from; pos < to;) {
            const std::size_t n = std::min(kSlice, to - pos);
            Gearbox::decipherRun(body.data() + pos, body.data() + pos, n, selector + pos,
                                 xorBytes + pos, keys.tables);
            pos += n;
            const std::size_t all = done.fetch_add(n, std::memory_order_relaxed) + n;
            if (report != nullptr) {
                (*report)(all, total);
            }
        }
    };

    decipher(0, std::min<std::size_t>(1, total), nullptr);
    const std::size_t leadInSize = total == 0 ? 1 : 1 + std::size_t{body[0]} + kChainSeedSize;
    if (total < leadInSize) {
        throw std::invalid_argument("the body is shorter than its lead-in block");
    }
    const bool parallel = total >= kParallelFrom;
    const std::size_t middle = leadInSize + (total - leadInSize) / 2;
    together(
        parallel, [&] { decipher(middle, total, nullptr); },
        [&] { decipher(1, middle, progress); });

    const auto leadIn = body.span().first(leadInSize);
    const auto plain = body.span().subspan(leadInSize);
    return together(
        parallel, [&] { return checkValueOf(leadIn, plain, checkBlockSize); },
        [&] { withPlain(plain); });
}

std::optional<SecureBytes> decodeTextBodyPiece(std::string_view piece) {
    if (piece.size() % 4 != 0) {
        return std::nullopt;
    }
    SecureBytes out(base64DecodedLength(piece));
    const bool parallel = piece.size() >= kParallelFrom;
    const std::size_t half = parallel ? piece.size() / 8 * 4 : 0;
    const std::string_view head = piece.substr(0, half);
    const std::string_view tail = piece.substr(half);
    // Padding belongs at the very end: a head ending in "=" is valid alone but not inside.
    if (!head.empty() && head.back() == '=') {
        return std::nullopt;
    }
    bool headValid = false;
    const bool tailValid = together(
        parallel, [&] { return decodeBase64To(tail, out.data() + half / 4 * 3); },
        [&] { headValid = decodeBase64To(head, out.data()); });
    if (!headValid || !tailValid) {
        return std::nullopt;
    }
    return out;
}

} // namespace vextrel
