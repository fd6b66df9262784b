/*
 * Derives names, display forms and file system paths from path strings. Only isFolder looks at the
 * disk; the others work on the text alone.
 */
#include "screens/files/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace vextrel {

QString fileNameOf(const QString& path) {
#ifdef _WIN32
    // Qt's pickers and drops give "/" even on Windows; a typed path may hold "\".
    const qsizetype separator =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
#else
    const qsizetype separator = path.lastIndexOf(QLatin1Char('/'));
#endif
    // "a/b.txt" gives "b.txt", but a path ending in a separator gives an empty name, so folder
    // paths need cleaning first.
    return separator < 0 ? path : path.mid(separator + 1);
}

QString normalisedPath(const QString& path) {
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

std::filesystem::path toFilesystemPath(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

bool isFolder(const QString& path) {
    // False for a path that does not exist.
    return QFileInfo(path).isDir();
}

} // namespace vextrel
