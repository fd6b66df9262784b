#pragma once

#include <QList>
#include <QWidget>

namespace vextrel {

class FileCard;

// The column of file cards in the files screen's selection. To assistive technology it is a
// list of the selected files: the list says how many it holds, and each card, a list item, says
// its place in the list, its full path and that pressing it removes the file.
class FileList : public QWidget {
    Q_OBJECT

public:
    explicit FileList(QWidget* parent = nullptr);

    // Says the count and every card's place again, after the cards have changed; `cards` in
    // list order.
    void describe(const QList<FileCard*>& cards);

    // "File 2 of 4: PATH. Pressing it removes the file from the list."
    static QString cardDescription(qsizetype position, qsizetype count, const QString& path);
    // "4 files", "1 file", "No files".
    static QString countDescription(qsizetype count);
};

} // namespace vextrel
