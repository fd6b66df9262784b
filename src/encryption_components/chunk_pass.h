#pragma once

#include "check_chain.h"
#include "stream_generations.h"
#include "vextrel/direction.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vextrel {

// Work on bytes [from, to) of a chunk's range.
using ChunkWork = std::function<void(std::size_t from, std::size_t to)>;

// Below this many bytes a chunk's range takes the cipher pass and the check on one thread: a
// second thread costs more to start than it saves.
inline constexpr std::size_t kPassBesideCheckFrom = std::size_t{256} << 10;

// One chunk's cipher pass beside its check chain, on the calling thread and a helper thread
// started on the other core, for a range of `size` bytes taken in slices. The check is a chain:
// `check` runs slice after slice in order, one slice at a time. `cipher` works in place and may
// run on either thread, each slice once, in any order. With checkFirst (encrypting) the check
// reads a slice before it is enciphered, on the calling thread; otherwise (decrypting) after
// it is deciphered, on whichever thread has the time (mostly the helper, while the calling
// thread hands on what is deciphered). `cipher` must not throw; `check` may, and its exception
// leaves on the calling thread.
// `between` is called on the calling thread after each slice it checks (encrypting) or hands
// on (decrypting), with that slice's size (progress, and a request to stop, which may throw).
// `emit`, if given, is called on the calling thread for every slice in order: encrypting once
// it is both checked and enciphered, decrypting once it is deciphered, while the check may
// still read it (a last chunk is written while the rest of it is still ciphered); it may
// throw. Whatever throws, the helper finishes the slice in its hands, takes no more, and the
// exception leaves once nothing touches the chunk any more. The helper is never waited for
// beyond its last slice.
void passBesideCheck(std::size_t size, bool checkFirst, const ChunkWork& check,
                     const ChunkWork& cipher, const std::function<void(std::size_t)>& between,
                     const ChunkWork* emit = nullptr);

// Where a file's body stands in its check chain.
struct BodyCheck {
    CheckChain& chain;
    std::uint64_t blockSize;  // check blocks close at this size...
    std::int64_t plainLength; // ...where the stored length says they close
    std::uint64_t& bodyDone;  // body bytes absorbed so far
};

// Feeds plain body bytes to the check chain, closing each block that reaches its size where
// the stored length says it closes.
void absorbBody(const BodyCheck& check, const std::uint8_t* bytes, std::size_t count);

// Body bytes [bytes, bytes + count) at cipher positions from position on, enciphered (or
// deciphered) in place and fed to the check chain as plain bytes, except the first `checked`
// bytes, which it has had already (encrypting: taken while the streams were derived). Where
// nothing is derived in the background and the range is long enough, on two threads
// (passBesideCheck); otherwise in runs on this thread, each checked and ciphered while it is
// still in the cache. position advances past the range; `between` and `emit` as for
// passBesideCheck.
void passBody(StreamGenerations& streams, Direction direction, std::uint8_t* bytes,
              std::size_t count, std::uint64_t& position, const BodyCheck& check,
              const std::function<void(std::size_t)>& between, std::size_t checked = 0,
              const ChunkWork* emit = nullptr);

} // namespace vextrel
