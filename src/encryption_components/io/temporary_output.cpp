/*
 * Writes an output through a stream into a file under a temporary name, then publishes that file
 * under its final name. Bytes pass from the stream, through the caller's wrapper if there is one,
 * to the file; publishing closes the stream first and renames last. The functions at the end turn
 * a failure, a cancellation or a taken name into a result line, the first two removing the
 * temporary file on the way.
 */
#include "io/temporary_output.h"

#include "format/result_lines.h"
#include "vextrel/messages.h"

#include <stdexcept>
#include <system_error>

namespace vextrel {

namespace {

// Temporary names an output tries before it gives up: far more than killed runs leave.
constexpr int kTemporaryNameAttempts = 1000;

} // namespace

TemporaryOutput::TemporaryOutput(const WriteFolder& folder, std::filesystem::path finalName,
                                 const OutputWrapper& wrap, bool flushToDevice)
    : folder_(folder), finalName_(std::move(finalName)) {
    for (int attempt = 1;; ++attempt) {
        temporaryName_ = temporaryNameFor(finalName_, attempt);
        try {
            file_ = std::make_shared<ExclusiveOutputFile>(folder_, temporaryName_);
            break;
        } catch (const std::system_error& e) {
            // Only a taken name moves on to the next attempt; any other error leaves at once, and
            // so does a taken name on attempt 1000, which bounds the loop.
            if (e.code() != std::errc::file_exists || attempt == kTemporaryNameAttempts) {
                throw;
            }
        }
    }
    // Both callbacks share ownership of the file, so it lives as long as the stream does, even
    // once a wrapper has taken the stream over.
    stream_ = {[file = file_](std::span<const std::uint8_t> bytes) { file->write(bytes); },
               [file = file_, flushToDevice] {
                   if (flushToDevice) {
                       file->flushToDevice();
                   }
                   file->close();
               }};
    if (wrap) {
        stream_ = wrap(folder_.path() / finalName_, std::move(stream_));
    }
}

// May be called again with another name: closed_ keeps the stream from being closed twice.
WriteFolder::PublishResult TemporaryOutput::publishAs(const std::filesystem::path& name) {
    if (!closed_) {
        closed_ = true;
        stream_.close();
    }
    if (!folder_.stillAtItsPath()) {
        throw std::runtime_error(std::string(kReasonWriteFolderMoved));
    }
    return folder_.publish(temporaryName_, name);
}

// Closes the file directly, not through the stream, so an abandoned output is neither finished by
// the wrapper nor flushed to the device.
void TemporaryOutput::release() noexcept {
    try {
        file_->close();
    } catch (...) {
    }
}

bool TemporaryOutput::abandon() noexcept {
    return discard();
}

bool TemporaryOutput::discard() noexcept {
    release();
    // A failed removal still counts as success when no size is found under the name.
    return folder_.remove(temporaryName_) || !folder_.sizeOf(temporaryName_);
}

std::string failedLineAfter(Direction direction, const std::filesystem::path& input,
                            std::optional<TemporaryOutput>& output) {
    // The reason first: removing the output must not change what is being reported.
    std::string line = processFailedLine(direction, input, reasonOfCurrentException());
    if (output && !output->abandon()) {
        line += std::string(kUnfinishedOutputRemains) + displayPath(output->temporaryPath()) + ")";
    }
    return line;
}

std::string nameTakenLine(Direction direction, const std::filesystem::path& target,
                          const TemporaryOutput& output) {
    std::string line = targetExistsLine(direction, target);
    // The decrypting line ends with a full stop; the note goes before it.
    const bool fullStop = direction == Direction::decrypt;
    // "Text." becomes "Text", then the note, then the full stop again.
    if (fullStop) {
        line.pop_back();
    }
    line += std::string(kCompleteOutputKeptAs) + displayPath(output.temporaryPath()) + ")";
    if (fullStop) {
        line += ".";
    }
    return line;
}

std::string cancelledLineAfter(const std::filesystem::path& input,
                               std::optional<TemporaryOutput>& output) {
    std::string line = cancelledLine(input);
    if (!output) {
        return line;
    }
    if (output->discard()) {
        line += kUnfinishedOutputRemoved;
    } else {
        line += std::string(kUnfinishedOutputRemains) + displayPath(output->temporaryPath()) + ")";
    }
    return line;
}

} // namespace vextrel
