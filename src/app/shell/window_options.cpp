#include "shell/window_options.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vextrel {

namespace {

QRect freeArea(const QWidget& window) {
    const QScreen* screen =
        window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

// What the window manager's frame adds to the window: title bar and borders. At a scale that
// is not a whole number (150 %), Qt rounds each side of the frame to whole logical pixels, so
// the frame can look up to one logical pixel smaller than it is (a 20 and a 5 pixel side at
// 150 % read as 13 and 3 logical pixels: 24 pixels where there are 25), and a window fitted to
// the screen would overhang it by a pixel: one more is counted then.
QSize frameExtent(const QWidget& window) {
    const QSize extent = window.frameGeometry().size() - window.geometry().size();
    const qreal ratio = window.devicePixelRatioF();
    if (ratio == std::floor(ratio)) {
        return extent;
    }
    return extent + QSize(extent.width() > 0 ? 1 : 0, extent.height() > 0 ? 1 : 0);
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
