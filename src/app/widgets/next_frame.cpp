#include "widgets/next_frame.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace vextrel {

namespace {

// Watches the widget's paint events and removes itself after the first one.
class FrameWatcher : public QObject {
public:
    FrameWatcher(QWidget* widget, std::function<void()> callback)
        : QObject(widget), callback_(std::move(callback)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !fired_) {
            fired_ = true;
            // The callback may open a dialog; it must not run inside the paint event.
            QTimer::singleShot(0, watched, std::move(callback_));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> callback_;
    bool fired_ = false;
};

} // namespace

void afterNextFrame(QWidget* widget, std::function<void()> callback) {
    auto* watcher = new FrameWatcher(widget, std::move(callback));
    widget->installEventFilter(watcher);
    widget->update();
}

} // namespace vextrel
