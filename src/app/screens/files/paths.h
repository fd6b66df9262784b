#pragma once

#include <QString>

#include <filesystem>

namespace vextrel {

// How the files screen reads the paths it is given. Paths stay as they were received; these
// forms serve display, the duplicate check and the hand-over to the engine.

// What follows the last path separator ("\" and "/" on Windows, "/" elsewhere), or the whole
// path when it holds none.
QString fileNameOf(const QString& path);

// The platform's standard normalisation for display: redundant separators and "." and ".."
// steps removed, native separators.
QString normalisedPath(const QString& path);

// The same path for the file system: wide on Windows so that any name survives; elsewhere the
// local 8-bit encoding the file system uses.
std::filesystem::path toFilesystemPath(const QString& path);

// Whether the path names a folder, symbolic links followed.
bool isFolder(const QString& path);

} // namespace vextrel
