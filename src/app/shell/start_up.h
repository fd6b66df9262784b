#pragma once

#include "shell/my_app.h"

#include <QString>

class QApplication;

namespace vextrel {

// The console line written at start-up when the platform has no native file picker, or an
// empty text when it has one. Qt brings its native pickers with the Windows and macOS
// platforms; elsewhere it falls back to its own dialog.
QString nativeFilePickerWarning(const QString& platformName);

// Start-up after the QApplication exists: resources, settings and theme, the root with its
// home screen and the switches between the work screens, the window options, the resize listener,
// and only then the window is shown, activated and focused. The caller owns the returned window.
MyApp* startUp(QApplication& app, const ScreenFactory& homeScreen, ScreenSwitches switches = {});

} // namespace vextrel
