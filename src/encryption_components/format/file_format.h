#pragma once

#include "format/lead_in.h"
#include "vextrel/gearbox.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vextrel {

// The encrypted file (.vextrel), as docs/FORMAT.md lays it out section by section.

// Layout: the seed field, the lead-in block, the body, the check value (in the clear).
inline constexpr std::string_view kEncryptedExtension = ".vextrel";
inline constexpr std::size_t kSeedFieldSize = kMessageSeedLength;
// Padding-length byte, chain seed and plain length: the lead-in block without its padding.
inline constexpr std::size_t kLeadInFixedSize = leadInSize(LeadInKind::file, 0);
// The longest lead-in block a padding-length byte can announce.
inline constexpr std::size_t kLeadInMaxSize = leadInSize(LeadInKind::file, 255);

// Stream generations: the first 32 bytes of every generation seed the next one and encipher
// nothing.
inline constexpr std::size_t kRenewalSeedSize = 32;

// Check blocks: the body in blocks of kCheckBlockSize bytes, where a remainder this short
// joins the block before it.
inline constexpr std::uint64_t kCheckBlockSize = 5'000'000;
inline constexpr std::uint64_t kCheckBlockTailJoin = 100;

// Whether a check block that has just reached its size closes, given the stored plain
// length and the body bytes done so far. A zero or negative length (a wrong password or a
// damaged lead-in) never closes it.
constexpr bool checkBlockCloses(std::int64_t plainLength, std::uint64_t bodyDone) noexcept {
    return plainLength > 0 && static_cast<std::uint64_t>(plainLength) > bodyDone &&
           static_cast<std::uint64_t>(plainLength) - bodyDone > kCheckBlockTailJoin;
}

// Where the check blocks of one file's body end: every blockSize bytes (kCheckBlockSize in
// every file; tests shrink it so small files cross block ends), unless the stored plain length
// says the rest joins the block.
struct CheckBlocks {
    std::uint64_t blockSize;
    std::int64_t plainLength;

    // How many of the next count body bytes the open block, which holds openSize bytes, takes
    // before it reaches its size; once it has, it takes them all (it never closes again).
    constexpr std::uint64_t room(std::uint64_t openSize, std::uint64_t count) const noexcept {
        return openSize < blockSize ? std::min(count, blockSize - openSize) : count;
    }
    // Whether the open block, holding openSize bytes after bodyDone body bytes, closes now.
    constexpr bool closes(std::uint64_t openSize, std::uint64_t bodyDone) const noexcept {
        return openSize == blockSize && checkBlockCloses(plainLength, bodyDone);
    }
};

// Reading and writing: a file is read, enciphered and written in chunks of kChunkSize bytes.
// The chunk size only cuts the work (a file is the same whatever chunks made it).
inline constexpr std::size_t kChunkSize = 10'000'000;
// The first chunk of a file holds its seed field and the longest lead-in block, or the whole
// file: no chunk size is smaller.
inline constexpr std::size_t kLeastChunkSize = kSeedFieldSize + kLeadInMaxSize;
static_assert(kChunkSize >= kLeastChunkSize);

} // namespace vextrel
