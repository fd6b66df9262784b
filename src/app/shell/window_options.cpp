#include "shell/window_options.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace vextrel {

namespace {

QRect freeArea(const QWidget& window) {
    const QScreen* screen =
        window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

// What the window manager's frame adds to the window: title bar and borders.
QSize frameExtent(const QWidget& window) {
    return window.frameGeometry().size() - window.geometry().size();
}

} // namespace

QSize fittedWindowSize(const QSize& room) {
    return kWindowSize.boundedTo(room.expandedTo(QSize(1, 1)));
}

QSize windowMinimumSize(const QWidget& window) {
    const QRect area = freeArea(window);
    if (area.isEmpty()) {
        return kWindowMinimumSize;
    }
    return kWindowMinimumSize.boundedTo(fittedWindowSize(area.size() - frameExtent(window)));
}

void applyWindowOptions(QWidget& window) {
    window.setWindowState(Qt::WindowNoState);
    const QRect area = freeArea(window);
    const QSize size = area.isEmpty() ? kWindowSize : fittedWindowSize(area.size());
    window.resize(size);
    if (!area.isEmpty()) {
        window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, area));
    }
    window.setMinimumSize(windowMinimumSize(window));
    window.setWindowTitle(QString::fromLatin1(kWindowCaption));
}

bool keepFrameOnScreen(QWidget& window) {
    const QSize extent = frameExtent(window);
    const QRect area = freeArea(window);
    if (extent.isNull() || area.isEmpty()) {
        return false;
    }
    window.setMinimumSize(windowMinimumSize(window));
    const QSize room = area.size() - extent;
    if (window.width() > room.width() || window.height() > room.height()) {
        window.resize(window.size().boundedTo(room));
    }
    // A top-level widget's position is that of its frame.
    const QSize frame = window.size() + extent;
    const QPoint at(std::clamp(window.x(), area.left(),
                               std::max(area.left(), area.right() + 1 - frame.width())),
                    std::clamp(window.y(), area.top(),
                               std::max(area.top(), area.bottom() + 1 - frame.height())));
    if (at != window.pos()) {
        window.move(at);
    }
    return true;
}

} // namespace vextrel
