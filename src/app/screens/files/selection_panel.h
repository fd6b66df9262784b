#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace vextrel {

class FileCard;
class FileList;

// The selection side of the files screen's work area: the header row ("Selected Files" and
// "Clear All") and below it either "Nothing selected." or a scrolling list with one card per
// selected file, in list order. It mirrors the screen's list; the screen decides what is in it.
class SelectionPanel : public QWidget {
    Q_OBJECT

public:
    inline static const QString kHeading = QStringLiteral("Selected Files");
    inline static const QString kClearAllText = QStringLiteral("Clear All");
    inline static const QString kEmptyText = QStringLiteral("Nothing selected.");

    explicit SelectionPanel(QWidget* parent = nullptr);

    void appendFiles(const QStringList& paths);
    void removeFile(qsizetype index);
    void clearFiles();

    const QList<FileCard*>& cards() const { return cards_; }
    QPushButton* clearAllButton() const { return clearAll_; }

signals:
    // A card was clicked: the file at this position of the list.
    void cardClicked(qsizetype index);

private:
    void showList(bool hasFiles);

    QPushButton* clearAll_;
    QStackedWidget* stack_;
    QLabel* empty_;
    QScrollArea* scroll_;
    FileList* list_;
    QVBoxLayout* column_;
    QList<FileCard*> cards_;
};

} // namespace vextrel
