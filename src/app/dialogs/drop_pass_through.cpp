#include "dialogs/drop_pass_through.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QWidget>

namespace vextrel {

namespace {

int depthOf(const QWidget* widget) {
    int depth = 0;
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        ++depth;
    }
    return depth;
}

// Straight to the target. Sent through the application, the moves, the leave and the drop would
// go to the widget that took the drag's entry, which is the overlay: Qt's drag manager
// routes them there whatever the receiver.
void deliver(QWidget* target, QEvent* event) {
    static_cast<QObject*>(target)->event(event);
}

} // namespace

DropPassThrough::DropPassThrough(QWidget* overlay, QWidget* window)
    : QObject(overlay), overlay_(overlay), window_(window) {
    overlay->setAcceptDrops(true);
    overlay->installEventFilter(this);
}

// The innermost visible widget of the window that takes drops and lies under the point, not
// counting the overlay itself or anything else that lies over the window's screens.
QWidget* DropPassThrough::targetAt(const QPoint& overlayPosition) const {
    if (overlay_ == nullptr || window_ == nullptr) {
        return nullptr;
    }
    QWidget* best = nullptr;
    const QList<QWidget*> widgets = window_->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (!widget->acceptDrops() || !widget->isVisible() || widget == overlay_.data() ||
            widget->isWindow()) {
            continue;
        }
        // Other dialogs over the window take drags through their own pass-through.
        bool underAnOverlay = false;
        for (const QWidget* w = widget; w != window_.data(); w = w->parentWidget()) {
            if (w->findChild<DropPassThrough*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) {
                underAnOverlay = true;
                break;
            }
        }
        if (underAnOverlay || !widget->rect().contains(mapOnto(widget, overlayPosition))) {
            continue;
        }
        if (best == nullptr || depthOf(widget) > depthOf(best)) {
            best = widget;
        }
    }
    return best;
}

// The overlay and the targets are both inside the window, so points go through the window.
QPoint DropPassThrough::mapOnto(const QWidget* widget, const QPoint& overlayPosition) const {
    return widget->mapFrom(window_.data(), overlay_->mapTo(window_.data(), overlayPosition));
}

void DropPassThrough::leaveTarget() {
    if (target_ != nullptr) {
        QDragLeaveEvent leave;
        deliver(target_.data(), &leave);
    }
    target_ = nullptr;
}

void DropPassThrough::moveTo(QDragMoveEvent* event, bool entering) {
    const QPoint position = event->position().toPoint();
    QWidget* target = targetAt(position);
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
    if (target != target_) {
        leaveTarget();
        if (target != nullptr) {
            QDragEnterEvent enter(mapOnto(target, position), event->possibleActions(),
                                  event->mimeData(), event->buttons(), event->modifiers());
            deliver(target, &enter);
            if (enter.isAccepted()) {
                target_ = target;
                accepted = true;
                action = enter.dropAction();
            }
        }
    } else if (target_ != nullptr) {
        QDragMoveEvent move(mapOnto(target_.data(), position), event->possibleActions(),
                            event->mimeData(), event->buttons(), event->modifiers());
        deliver(target_.data(), &move);
        accepted = move.isAccepted();
        action = move.dropAction();
    }
    if (accepted) {
        event->setDropAction(action);
        event->accept();
    } else {
        // The drag may still move on to a target: an entering drag is taken all the same so
        // that its moves keep coming, but a drop here would go nowhere.
        event->setDropAction(Qt::IgnoreAction);
        event->setAccepted(entering);
    }
}

void DropPassThrough::dropOnTarget(QDropEvent* drop) {
    if (target_ == nullptr) {
        drop->ignore();
        return;
    }
    const QPointer<QWidget> target = target_;
    target_ = nullptr;
    QDropEvent forwarded(QPointF(mapOnto(target.data(), drop->position().toPoint())),
                         drop->possibleActions(), drop->mimeData(), drop->buttons(),
                         drop->modifiers());
    deliver(target.data(), &forwarded);
    drop->setDropAction(forwarded.dropAction());
    drop->setAccepted(forwarded.isAccepted());
}

void DropPassThrough::dragEnded() {
    dragInside_ = false;
    if (deletionHeld_ && overlay_ != nullptr) {
        deletionHeld_ = false;
        overlay_->deleteLater();
    }
}

bool DropPassThrough::eventFilter(QObject* watched, QEvent* event) {
    if (watched != overlay_.data()) {
        return false;
    }
    switch (event->type()) {
    case QEvent::DragEnter:
        dragInside_ = true;
        moveTo(static_cast<QDragEnterEvent*>(event), true);
        return true;
    case QEvent::DragMove:
        moveTo(static_cast<QDragMoveEvent*>(event), false);
        return true;
    case QEvent::DragLeave:
        leaveTarget();
        dragEnded();
        return true;
    case QEvent::DeferredDelete:
        // Closed, hidden, but still where Qt sends this drag's drop.
        if (dragInside_) {
            deletionHeld_ = true;
            return true;
        }
        return false;
    case QEvent::Drop:
        dropOnTarget(static_cast<QDropEvent*>(event));
        dragEnded();
        return true;
    default:
        return false;
    }
}

} // namespace vextrel
