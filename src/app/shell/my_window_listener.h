#pragma once

#include <QObject>

class QWidget;

namespace vextrel {

// The window's event listener. After every resize it sets the minimum size again (600 by 600,
// or what the screen has room for); until the window manager's frame is known it also keeps
// that frame on the screen. Every event passes on untouched.
class MyWindowListener : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    static void onWindowResize(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vextrel
