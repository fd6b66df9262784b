/*
 * Keeps the spoken descriptions of the list and its cards in step with the cards it is handed. It
 * stores no cards, so describe has to be called again after every change, or counts and places go
 * stale.
 */
#include "screens/files/file_list.h"

#include "screens/files/file_card.h"
#include "screens/files/file_list_accessible.h"

namespace vextrel {

FileList::FileList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fileList"));
    installFileListAccessibility();
    describe({});
}

void FileList::describe(const QList<FileCard*>& cards) {
    setAccessibleDescription(countDescription(cards.size()));
    // Places are spoken from 1, while the index starts at 0.
    for (qsizetype i = 0; i < cards.size(); ++i) {
        FileCard* card = cards.at(i);
        card->setAccessibleDescription(cardDescription(i + 1, cards.size(), card->shownPath()));
    }
}

QString FileList::cardDescription(qsizetype position, qsizetype count, const QString& path) {
    // Path and hint are filled in by one call, so a "%4" inside a path is not taken for a marker.
    return QStringLiteral("File %1 of %2: %3. %4")
        .arg(position)
        .arg(count)
        .arg(path, FileCard::kRemoveHint);
}

QString FileList::countDescription(qsizetype count) {
    if (count == 0) {
        return QStringLiteral("No files");
    }
    return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
}

} // namespace vextrel
