#pragma once

#include "vextrel/exclusive_output_file.h"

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

    // After the last write: closes the stream (which puts its bytes on the device), makes sure
    // the folder is still the one chosen, and publishes the file under its final name, or
    // leaves it under its temporary name when that name has been taken. Throws on failure; the
    // caller then abandons the output.
    WriteFolder::Publication publish();
    // On a way out that failed: the file is released, and kept under its temporary name when it
    // holds bytes (nothing written is thrown away) or removed when it holds none.
    void abandon() noexcept;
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
};

// Thrown inside a chunk function when the run has been asked to stop.
struct RunCancelled {};

// The line of the input under way when a run was cancelled: its unfinished output, if one was
// created, is removed, and the line says so (or where it remains, should the removal fail).
std::string cancelledLineAfter(const std::filesystem::path& input,
                               std::optional<TemporaryOutput>& output);

} // namespace vextrel
