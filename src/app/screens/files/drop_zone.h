#pragma once

#include <QStringList>
#include <QWidget>

class QMimeData;

namespace vextrel {

// The region of the files screen that takes files dragged in from outside the application. It
// reports the drag entering and leaving, and the full local paths of dropped files; a drop
// first reports the leave, so the highlight is off before the files are looked at. It is
// always ready for a drop. The screen decides the highlight.
class DropZone : public QWidget {
    Q_OBJECT

public:
    inline static const QString kDropText = QStringLiteral("Drop Files Here");

    explicit DropZone(QWidget* parent = nullptr);

    bool highlighted() const { return highlighted_; }
    // Light blue while a drag is over the zone, light grey otherwise.
    void setHighlighted(bool highlighted);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The local paths of the files a drag carries; empty when it carries none.
    static QStringList localPaths(const QMimeData* data);

signals:
    void dragEntered();
    void dragLeft();
    void filesDropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;

    bool highlighted_ = false;
    // Whether the drag now over the zone was taken, so a leave is reported only for it.
    bool dragInside_ = false;
};

} // namespace vextrel
