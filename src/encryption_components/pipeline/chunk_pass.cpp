#include "pipeline/chunk_pass.h"

#include "format/file_format.h"

#include <algorithm>

namespace vextrel {
namespace {

// A range is taken in runs of this many bytes.
constexpr std::size_t kRun = std::size_t{256} << 10;

} // namespace

void absorbBody(const BodyCheck& check, const std::uint8_t* bytes, std::size_t count) {
    CheckChain& chain = check.chain;
    while (count > 0) {
        std::size_t run = count;
        if (chain.openBlockSize() < check.blockSize) {
            run = static_cast<std::size_t>(
                std::min<std::uint64_t>(run, check.blockSize - chain.openBlockSize()));
        }
        chain.absorb(bytes, run);
        bytes += run;
        count -= run;
        check.bodyDone += run;
        if (chain.openBlockSize() == check.blockSize &&
            checkBlockCloses(check.plainLength, check.bodyDone)) {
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
        from = std::max(from, checked);
        if (from < to) {
            absorbBody(check, bytes + from, to - from);
        }
    };
    for (std::size_t i = 0; i < count;) {
        const std::size_t run = std::min(count - i, kRun);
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
