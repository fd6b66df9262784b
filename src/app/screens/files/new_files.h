#pragma once

#include <QString>
#include <QStringList>

namespace vextrel {

// Files offered to the files screen in one go (one drop or one pick), sorted against the list
// of selected files as it stood before them.
struct NewFiles {
    QStringList accepted;       // paths, in the order offered
    QStringList folderNames;    // names of offered folders, which are never taken
    QStringList duplicateNames; // names already in the list, compared exactly
};

// A folder is refused; a file whose name (case significant) equals the name of a selected file
// is a duplicate; every other item is accepted. The offered items are not compared with each
// other, so two files of one name from different folders both enter an empty list.
NewFiles sortNewFiles(const QStringList& offered, const QStringList& selectedFiles);

// What the user is told about refused items; empty when nothing was refused.
QString newFilesMessage(const NewFiles& files);

} // namespace vextrel
