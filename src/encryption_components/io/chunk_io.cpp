/*
 * Moves file data in pieces for a run. ChunkReader hands out consecutive chunks, and ChunkWriter
 * writes each one beside the caller while the next is prepared. Buffers can circulate: submit
 * returns the one already written, which can go back to next as its spare. readFileRange stands
 * apart and opens the file anew for each call.
 */
#include "io/chunk_io.h"

#include "support/fault_points.h"

#include <algorithm>
#include <fstream>
#include <ios>
#include <limits>
#include <stdexcept>

namespace vextrel {
std::size_t readFileRange(const std::filesystem::path& file, std::uint64_t offset,
                          std::size_t count, std::uint8_t* dest) {
    // A larger offset would not survive the cast to the signed stream position.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max())) {
        throw std::runtime_error("read position out of range");
    }
    std::ifstream in(file, std::ios::binary);
    if (faults::injected(faults::Point::openInput) != 0) {
        in.setstate(std::ios::failbit);
    }
    if (!in) {
        throw std::runtime_error("cannot open the input file");
    }
    in.seekg(static_cast<std::streamoff>(offset));
    if (faults::injected(faults::Point::readInput) != 0) {
        in.setstate(std::ios::failbit);
    }
    if (!in) {
        throw std::runtime_error("cannot seek in the input file");
    }
    std::size_t done = 0;
    while (done < count) {
        const std::size_t ask =
            std::min<std::size_t>(count - done, std::numeric_limits<std::streamsize>::max());
        std::size_t allowed = ask;
        if (faults::injectedTransfer(faults::Point::readInput, allowed) != 0) {
            in.setstate(std::ios::badbit);
        }
        in.read(reinterpret_cast<char*>(dest + done), static_cast<std::streamsize>(allowed));
        const auto got = static_cast<std::size_t>(in.gcount());
        done += got;
        if (in.bad()) {
            throw std::runtime_error("cannot read the input file");
        }
        // Reaching the end sets eofbit and failbit but not badbit, so a short read leaves the loop
        // and its count is returned instead of throwing.
        if (in.eof() || got == 0) {
            break;
        }
    }
    return done;
}

ChunkReader::ChunkReader(const InputFile& file, std::size_t chunkSize)
    : file_(file), length_(file.length()), chunkSize_(chunkSize) {}

SecureBytes ChunkReader::next(SecureBytes spare) {
    if (!more_) {
        return {};
    }
    const std::uint64_t offset = nextOffset_;
    // The last chunk is whatever remains: a length of 10 in chunks of 4 gives 4, 4 and 2.
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(length_ - offset, chunkSize_));
    nextOffset_ += count;
    // A fresh buffer is filled by the read: no zero fill first.
    SecureBytes chunk = std::move(spare);
    if (chunk.capacity() < count) {
        chunk = SecureBytes::uninitialized(count);
    } else {
        chunk.resize(count);
    }
    // Nothing more once this read ends, whichever way.
    more_ = false;
    // more_ is already false here, so after a failed read the next call returns an empty buffer
    // instead of skipping ahead.
    if (count > 0 && file_.readAt(offset, count, chunk.data()) != count) {
        throw std::runtime_error("the input file ended early");
    }
    // An empty file yields one empty chunk, after which exhausted() is true.
    more_ = count > 0 && nextOffset_ < length_;
    return chunk;
}

ChunkWriter::~ChunkWriter() = default;

SecureBytes ChunkWriter::submit(SecureBytes chunk, std::size_t offset, std::size_t count) {
    SecureBytes previous;
    if (pending_.valid()) {
        // Waits for the earlier write, which keeps the writes in order. If that write failed, this
        // throws before the new chunk is queued.
        previous = pending_.get();
    }
    // The call owns the chunk while it is written, but it also holds this, so the writer and its
    // output must outlast it.
    pending_ = BesideCall<SecureBytes>([this, offset, count, chunk = std::move(chunk)]() mutable {
        if (count > 0) {
            output_.write(chunk.span().subspan(offset, count));
        }
        return std::move(chunk);
    });
    return previous;
}

// Needed after the last submit, since no later submit is left to report that write's failure.
void ChunkWriter::drain() {
    if (pending_.valid()) {
        pending_.get();
    }
}

} // namespace vextrel
