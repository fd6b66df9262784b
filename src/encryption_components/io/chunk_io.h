#pragma once

#include "io/exclusive_output_file.h"
#include "io/input_file.h"
#include "threads/partner_thread.h"
#include "vextrel/secure_bytes.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace vextrel {

// Opens the file, reads up to count bytes at offset into dest, closes it and returns how many
// bytes it read (fewer only at the end of the file). Throws when the file cannot be opened or
// read.
std::size_t readFileRange(const std::filesystem::path& file, std::uint64_t offset,
                          std::size_t count, std::uint8_t* dest);

// Reads a file from start to end in chunks of up to chunkSize, each when the caller asks for
// it. Every chunk comes from the one handle the run opened. A chunk that comes up short means
// the file shrank: that read throws.
class ChunkReader {
public:
    ChunkReader(const InputFile& file, std::size_t chunkSize);
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;

    // The next chunk, empty once the length is reached. spare, if given, is a buffer the caller
    // is done with; the chunk is read into it.
    SecureBytes next(SecureBytes spare = {});
    // No chunk is left after the one next() gave last.
    bool exhausted() const { return !more_; }

private:
    const InputFile& file_;
    std::uint64_t length_;
    std::size_t chunkSize_;
    std::uint64_t nextOffset_ = 0;
    bool more_ = true;
};

// Writes chunks to an output one behind the caller, in order, so the disk works while the next
// chunk is enciphered.
class ChunkWriter {
public:
    explicit ChunkWriter(OutputStream& output) : output_(output) {}
    ~ChunkWriter();
    ChunkWriter(const ChunkWriter&) = delete;
    ChunkWriter& operator=(const ChunkWriter&) = delete;

    // Queues bytes [offset, offset + count) of chunk for writing after everything queued
    // before. Returns the buffer of the previous write, now written (empty if there was none),
    // and throws if that write failed.
    SecureBytes submit(SecureBytes chunk, std::size_t offset, std::size_t count);
    // Waits until everything queued is written; throws if a write failed.
    void drain();

private:
    OutputStream& output_;
    BesideCall<SecureBytes> pending_;
};

} // namespace vextrel
