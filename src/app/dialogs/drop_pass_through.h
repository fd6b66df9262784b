#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QDragMoveEvent;
class QDropEvent;
class QWidget;

namespace vextrel {

// Files dragged in from outside the application reach the window's drop targets even while a
// dialog lies over the window: the drop zone of the files screen keeps taking files during a
// run. Drags that arrive on `overlay` are handed to the drop target of the window underneath
// at the same place, which sees them exactly as if nothing lay over it. Nothing else passes.
//
// Qt sends the rest of a drag to the widget that took its entry, and drops it when that widget
// is gone: a file held still over a dialog that closes (the wait screen at the end of a run)
// would be lost. So the overlay outlives its closing until a drag held over it has ended.
class DropPassThrough : public QObject {
    Q_OBJECT

public:
    // `overlay` covers `window`; both outlive this object, which is a child of `overlay`.
    DropPassThrough(QWidget* overlay, QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* targetAt(const QPoint& overlayPosition) const;
    void moveTo(QDragMoveEvent* event, bool entering);
    void leaveTarget();
    void dropOnTarget(QDropEvent* drop);
    void dragEnded();
    QPoint mapOnto(const QWidget* widget, const QPoint& overlayPosition) const;

    QPointer<QWidget> overlay_;
    QPointer<QWidget> window_;
    QPointer<QWidget> target_;
    // A drag has entered the overlay and has neither left nor been dropped.
    bool dragInside_ = false;
    // The overlay was to be deleted while the drag was inside; that waits for the drag's end.
    bool deletionHeld_ = false;
};

} // namespace vextrel
