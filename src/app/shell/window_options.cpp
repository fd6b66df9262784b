#include "shell/window_options.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace vextrel {

void applyWindowOptions(QWidget& window) {
    window.setWindowState(Qt::WindowNoState);
    window.resize(kWindowSize);
    const QScreen* screen =
        window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, kWindowSize,
                                               screen->availableGeometry()));
    }
    window.setMinimumSize(kWindowMinimumSize);
    window.setWindowTitle(QString::fromLatin1(kWindowCaption));
}

} // namespace vextrel
