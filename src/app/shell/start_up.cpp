/*
 * Brings up the main window in a fixed order: the resources before the font that is loaded from
 * them, the application settings before the window is built, and the window options before it is
 * shown. The file picker check only writes a console line and does not stop the start.
 */
#include "shell/start_up.h"

#include "shell/my_app.h"
#include "shell/my_window_listener.h"
#include "shell/resources.h"
#include "shell/window_options.h"

#include <QApplication>
#include <QDebug>

namespace vextrel {

QString nativeFilePickerWarning(const QString& platformName) {
    static const QStringList withNativePicker = {QStringLiteral("windows"),
                                                 QStringLiteral("cocoa")};
    // The match is exact and case-sensitive: "cocoa" gives an empty text, "xcb" gives the warning
    // with that name in it.
    if (withNativePicker.contains(platformName)) {
        return {};
    }
    return QStringLiteral("QFileDialog native file picker: not available on the \"%1\" "
                          "platform. The application may not function as expected.")
        .arg(platformName);
}

MyApp* startUp(QApplication& app, const ScreenFactory& homeScreen, ScreenSwitches switches) {
    initResources();
    const QString warning = nativeFilePickerWarning(QGuiApplication::platformName());
    if (!warning.isEmpty()) {
        qWarning().noquote() << warning;
    }
    MyApp::applyApplicationSettings(app);
    registerHieroglyphFont();

    auto* window = new MyApp(homeScreen, std::move(switches));
    applyWindowOptions(*window);
    window->installEventFilter(new MyWindowListener(window));
    window->show();
    window->raise();
    window->activateWindow();
    // The home screen may already have put the keyboard where typing starts; keep that.
    if (window->focusWidget() == nullptr) {
        window->setFocus(Qt::ActiveWindowFocusReason);
    }
    return window;
}

} // namespace vextrel
