#pragma once

#include "io/exclusive_output_file.h"
#include "vextrel/direction.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vextrel {

// One output of a chunk function. It is created exclusively under a marked temporary name in
// the write folder and appears under its final name only when complete, so a file under a final
// name is never a piece of one.
class TemporaryOutput {
public:
    // Creates the file under the first temporary name nothing has taken (an earlier run that
    // was killed may have left one). Throws std::system_error when it cannot be created.
    TemporaryOutput(const WriteFolder& folder, std::filesystem::path finalName,
                    const OutputWrapper& wrap, bool flushToDevice);
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;

    OutputStream& stream() { return stream_; }
    std::filesystem::path temporaryPath() const { return folder_.path() / temporaryName_; }

    // After the last write: closes the stream (which puts its bytes on the device) once,
    // makes sure the folder is still the one chosen, and publishes the file under its final
    // name, or leaves it under its temporary name when that name has been taken. Throws on
    // failure; the caller then abandons the output.
    WriteFolder::PublishResult publish() { return publishAs(finalName_); }
    // The same under another name (a file that failed its check takes a marked one).
    WriteFolder::PublishResult publishAs(const std::filesystem::path& name);
    // On a way out that failed: the file, never the user's and never complete, is released and
    // removed, so a failure frees the room it took. False when it could not be removed.
    bool abandon() noexcept;
    // On a cancelled run: the file, never the user's, is released and removed. False when it
    // could not be removed.
    bool discard() noexcept;

private:
    void release() noexcept;

    const WriteFolder& folder_;
    std::filesystem::path finalName_;
    std::filesystem::path temporaryName_;
    std::shared_ptr<ExclusiveOutputFile> file_;
    OutputStream stream_;
    bool closed_ = false;
};

// Thrown inside a chunk function when the run has been asked to stop.
struct RunCancelled {};

// The line of the input under way when a run was cancelled: its unfinished output, if one was
// created, is removed, and the line says so (or where it remains, should the removal fail).
std::string cancelledLineAfter(const std::filesystem::path& input,
                               std::optional<TemporaryOutput>& output);

// The line of an input whose run failed: the "process failed" line with the reason, after its
// unfinished output, if one was created, is removed (or, should that fail, saying where it
// remains).
std::string failedLineAfter(Direction direction, const std::filesystem::path& input,
                            std::optional<TemporaryOutput>& output);

// The line for a complete output whose final name was taken while it was written: it stays
// under its temporary name, and the line says so.
std::string nameTakenLine(Direction direction, const std::filesystem::path& target,
                          const TemporaryOutput& output);

} // namespace vextrel
