/*
 * Sorts offered paths into accepted files, folders and duplicates, and words the message about the
 * refused ones. sortNewFiles changes neither list it is given; newFilesMessage needs only its
 * result.
 */
#include "screens/files/new_files.h"

#include "screens/files/paths.h"

#include <QDir>
#include <QSet>

namespace vextrel {

namespace {

const QString kFoldersHeading = QStringLiteral("Folders are not supported and were ignored:");
const QString kDuplicatesHeading = QStringLiteral("Duplicate files were not added:");

// Every name ends its own row, so a section always closes with a line break.
void appendSection(QString& message, const QString& heading, const QStringList& names) {
    message += heading + QStringLiteral("\n\n");
    for (const QString& name : names) {
        message += name + QLatin1Char('\n');
    }
}

} // namespace

NewFiles sortNewFiles(const QStringList& offered, const QStringList& selectedFiles) {
    // A set: a long list and a large drop stay quick to compare.
    QSet<QString> selectedNames;
    selectedNames.reserve(selectedFiles.size());
    for (const QString& path : selectedFiles) {
        selectedNames.insert(fileNameOf(path));
    }

    NewFiles files;
    for (const QString& path : offered) {
        const QString name = fileNameOf(path);
        // Folders are tested first, so a folder that shares its name with a selected file is
        // reported as a folder, not as a duplicate.
        if (isFolder(path)) {
            // A folder may come with a separator at its end; its name is the last step.
            files.folderNames.append(fileNameOf(QDir::cleanPath(path)));
        } else if (selectedNames.contains(name)) {
            files.duplicateNames.append(name);
        } else {
            files.accepted.append(path);
        }
    }
    return files;
}

QString newFilesMessage(const NewFiles& files) {
    QString message;
    if (!files.folderNames.isEmpty()) {
        appendSection(message, kFoldersHeading, files.folderNames);
    }
    if (!files.duplicateNames.isEmpty()) {
        if (!message.isEmpty()) {
            // Added to the line break that ends the first section, this leaves two empty rows
            // before the next heading.
            message += QStringLiteral("\n\n");
        }
        appendSection(message, kDuplicatesHeading, files.duplicateNames);
    }
    return message;
}

} // namespace vextrel
