#pragma once

#include <QObject>

class QWidget;

namespace vextrel {

// The window's event listener. It handles one event, the resize, after which it sets the
// minimum size again; every other event passes by untouched.
class MyWindowListener : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    static void onWindowResize(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vextrel
