#pragma once

#include "cipher/check_chain.h"
#include "format/file_format.h"
#include "pipeline/stream_generations.h"
#include "vextrel/direction.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vextrel {

// Work on bytes [from, to) of a chunk's range.
using ChunkWork = std::function<void(std::size_t from, std::size_t to)>;

// Where a file's body stands in its check chain.
struct BodyCheck {
    CheckChain& chain;
    CheckBlocks blocks;      // where its check blocks end
    std::uint64_t& bodyDone; // body bytes absorbed so far
};

// What a file's body pass carries from chunk to chunk: the streams, the next cipher position,
// the check chain, and what runs between runs (see passBody).
struct BodyPass {
    StreamGenerations& streams;
    std::uint64_t& position;
    const BodyCheck& check;
    std::function<void(std::size_t)> between;
};

// Feeds plain body bytes to the check chain, closing each block where the file's check
// blocks end (format/file_format.h).
void absorbBody(const BodyCheck& check, const std::uint8_t* bytes, std::size_t count);

// Body bytes [bytes, bytes + count) at cipher positions from position on, enciphered (or
// deciphered) in place and fed to the check chain as plain bytes, except the first `checked`
// bytes, which it has had already (encrypting: taken while the streams were derived), in runs,
// each checked and ciphered while it is still in the cache. position advances past the range.
// `between` is called after each run with its size (progress, and a request to stop, which may
// throw). `emit`, if given, is called for every run in order once it is ciphered, with its
// bytes [from, to) of the range; it may throw.
void passBody(StreamGenerations& streams, Direction direction, std::uint8_t* bytes,
              std::size_t count, std::uint64_t& position, const BodyCheck& check,
              const std::function<void(std::size_t)>& between, std::size_t checked = 0,
              const ChunkWork* emit = nullptr);

} // namespace vextrel
