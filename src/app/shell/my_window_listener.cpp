#include "shell/my_window_listener.h"

#include "shell/window_options.h"

#include <QEvent>
#include <QWidget>

namespace vextrel {

void MyWindowListener::onWindowResize(QWidget& window) {
    window.setMinimumSize(kWindowMinimumSize);
}

bool MyWindowListener::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched->isWidgetType()) {
        onWindowResize(*static_cast<QWidget*>(watched));
    }
    return false;
}

} // namespace vextrel
