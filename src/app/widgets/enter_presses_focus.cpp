/*
 * Filters the application's events so that Enter clicks the focused button.
 */
#include "widgets/enter_presses_focus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

namespace vextrel {

namespace {

class EnterPressesFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's own Enter carries KeypadModifier, so that one is let through, while Ctrl,
        // Shift or Alt with Enter keeps its usual meaning. Ignoring repeats means a held key
        // clicks once.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->isAutoRepeat() ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return false;
        }
        // Only the widget the key is meant for, not each parent it would travel on to.
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button == nullptr || button != QApplication::focusWidget() || !button->isEnabled() ||
            !button->isVisible()) {
            return false;
        }
        button->click();
        // Consuming the key stops it from also reaching the button or a dialog's default button.
        return true;
    }
};

} // namespace

// The application owns the filter, and the static pointer keeps a second call from installing
// another, which could click twice.
void installEnterPressesFocus(QApplication& app) {
    static EnterPressesFocus* filter = nullptr;
    if (filter == nullptr) {
        filter = new EnterPressesFocus(&app);
        app.installEventFilter(filter);
    }
}

} // namespace vextrel
