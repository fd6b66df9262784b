/*
 * Writes an output through a stream whose callbacks share one exclusively created file. The
 * constructor claims a temporary name and builds the stream; publish() closes that stream before
 * the file gets its final name, while abandon() and discard() close the file directly, without
 * going through the wrapper. The folder is held by reference, so it must outlive the output.
 */
#include "temporary_output.h"

#include "result_lines.h"
#include "vextrel/file_engine.h"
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
            // Only a taken name leads to another attempt; any other error, or a taken name on
            // attempt 1000, goes to the caller.
            if (e.code() != std::errc::file_exists || attempt == kTemporaryNameAttempts) {
                throw;
            }
        }
    }
    // Each callback owns a share of the file, so a wrapper can hold the stream without pointing
    // back into this object.
    stream_ = {[file = file_](std::span<const std::uint8_t> bytes) { file->write(bytes); },
               [file = file_, flushToDevice] {
                   if (flushToDevice) {
                       file->flushToDevice();
                   }
                   file->close();
               },
               [file = file_, flushToDevice] {
                   if (flushToDevice) {
                       file->startFlush();
                   }
               }};
    if (wrap) {
        // The wrapper is given the final path, though the bytes go to the temporary one.
        stream_ = wrap(folder_.path() / finalName_, std::move(stream_));
    }
}

WriteFolder::Publication TemporaryOutput::publish() {
    // Closing comes first so that a failed last write or flush throws before the final name
    // appears.
    stream_.close();
    if (!folder_.stillAtItsPath()) {
        throw std::runtime_error("the write folder is no longer at its path");
    }
    return folder_.publish(temporaryName_, finalName_);
}

void TemporaryOutput::release() noexcept {
    try {
        file_->close();
    } catch (...) {
    }
}

void TemporaryOutput::abandon() noexcept {
    release();
    const std::optional<std::uint64_t> size = folder_.sizeOf(temporaryName_);
    // When no size can be read the file stays, since it may hold bytes.
    if (size && *size == 0) {
        folder_.remove(temporaryName_);
    }
}

bool TemporaryOutput::discard() noexcept {
    release();
    // A failed removal still counts as done when the folder reports no size for the name.
    return folder_.remove(temporaryName_) || !folder_.sizeOf(temporaryName_);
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
        line += std::string(kUnfinishedOutputRemains) +
                FileEngine::displayPath(output->temporaryPath()) + ")";
    }
    return line;
}

} // namespace vextrel
