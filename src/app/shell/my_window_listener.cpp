#include "shell/my_window_listener.h"

#include "shell/window_options.h"

#include <QEvent>
#include <QTimer>
#include <QVariant>
#include <QWidget>

namespace vextrel {

namespace {

// Set on the window once its frame has been brought onto the screen; after that the user may
// place it where they like.
constexpr const char* kFramePlaced = "vextrelFramePlaced";
// How often, and how far apart, the frame is looked for after the window is shown: the window
// manager announces it in a property of its own, which reaches the window as no event. Without
// a window manager there is no frame and the window is already placed.
constexpr const char* kFrameLooks = "vextrelFrameLooks";
constexpr int kMaxFrameLooks = 20;
constexpr int kFrameLookMilliseconds = 100;

void placeFrame(QWidget* window) {
    if (window->property(kFramePlaced).toBool()) {
        return;
    }
    if (keepFrameOnScreen(*window)) {
        window->setProperty(kFramePlaced, true);
        return;
    }
    const int looks = window->property(kFrameLooks).toInt();
    if (looks < kMaxFrameLooks) {
        window->setProperty(kFrameLooks, looks + 1);
        QTimer::singleShot(kFrameLookMilliseconds, window, [window] { placeFrame(window); });
    }
}

} // namespace

void MyWindowListener::onWindowResize(QWidget& window) {
    window.setMinimumSize(windowMinimumSize(window));
}

bool MyWindowListener::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) {
        return false;
    }
    auto& window = *static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Resize:
        onWindowResize(window);
        [[fallthrough]];
    case QEvent::Move:
        if (!window.property(kFramePlaced).toBool() && keepFrameOnScreen(window)) {
            window.setProperty(kFramePlaced, true);
        }
        break;
    case QEvent::Show:
        placeFrame(&window);
        break;
    default:
        break;
    }
    return false;
}

} // namespace vextrel
