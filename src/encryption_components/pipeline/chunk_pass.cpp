/*
 * Takes a file's body through the cipher and the check chain in one pass, in runs of at most 256
 * KiB. passBody picks the order of the two for each direction and hands plain bytes to absorbBody,
 * which splits them at check block ends.
 */
#include "pipeline/chunk_pass.h"

#include <algorithm>

namespace vextrel {
namespace {

// A range is taken in runs of this many bytes.
constexpr std::size_t kRun = std::size_t{256} << 10;

} // namespace

void absorbBody(const BodyCheck& check, const std::uint8_t* bytes, std::size_t count) {
    CheckChain& chain = check.chain;
    while (count > 0) {
        const auto run = static_cast<std::size_t>(check.blocks.room(chain.openBlockSize(), count));
        chain.absorb(bytes, run);
        bytes += run;
        count -= run;
        check.bodyDone += run;
        // Asked after bodyDone has advanced, so the answer counts the bytes just absorbed.
        if (check.blocks.closes(chain.openBlockSize(), check.bodyDone)) {
            chain.closeBlock();
        }
    }
}

void passBody(StreamGenerations& streams, Direction direction, std::uint8_t* bytes,
              std::size_t count, std::uint64_t& position, const BodyCheck& check,
              const std::function<void(std::size_t)>& between, std::size_t checked,
              const ChunkWork* emit) {
    const bool encrypting = direction == Direction::encrypt;
    checked = std::min(checked, count);
    // Bytes [from, to), less those the check has had already.
    const auto absorbRest = [&](std::size_t from, std::size_t to) {
        // With checked at 300 KiB, the first run absorbs nothing and the second only its last 212
        // KiB, from 300 to 512.
        from = std::max(from, checked);
        if (from < to) {
            absorbBody(check, bytes + from, to - from);
        }
    };
    for (std::size_t i = 0; i < count;) {
        const std::size_t run = std::min(count - i, kRun);
        // The cipher overwrites the bytes in place, so plain bytes exist only before enciphering
        // or after deciphering.
        if (encrypting) {
            absorbRest(i, i + run);
            streams.encipher(bytes + i, run, position);
        } else {
            streams.decipher(bytes + i, run, position);
            absorbRest(i, i + run);
        }
        if (emit != nullptr) {
            (*emit)(i, i + run);
        }
        i += run;
        between(run);
    }
}

} // namespace vextrel
