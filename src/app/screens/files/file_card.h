#pragma once

#include <QAbstractButton>

namespace vextrel {

class TextBlock;

// One selected file in the files screen's list: a document icon, the file name as its title and
// the full path in normalised form below it. A click (or Space while it has focus) removes the
// file from the list; the screen does the removing.
class FileCard : public QAbstractButton {
    Q_OBJECT

public:
    // Said to assistive technology after the card's path.
    inline static const QString kRemoveHint =
        QStringLiteral("Pressing it removes the file from the list.");

    explicit FileCard(const QString& path, QWidget* parent = nullptr);

    // The path as it was received.
    const QString& path() const { return path_; }
    QString title() const;
    QString shownPath() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString path_;
    TextBlock* title_;
    TextBlock* shownPath_;
};

} // namespace vextrel
