#pragma once

#include "shell/platform_seams.h"

#include <QWidget>

#include <functional>

class QApplication;

namespace vextrel {

// Builds the screen a window opens on.
using ScreenFactory = std::function<QWidget*()>;

// The two work screens, as one asks for the other.
enum class WorkScreen { text, files };

// Builds a fresh work screen that answers the platform calls through `seams` (those of the
// screen that asked for it).
using ScreenSwitch = std::function<QWidget*(const PlatformSeams& seams)>;

// What the root builds when a work screen asks for the other one. The screens never include
// each other: they ask the root, and the root holds these.
struct ScreenSwitches {
    ScreenSwitch text;
    ScreenSwitch files;
};

class ClipboardExpiry;

// The application root and the content of the one window. It shows one work screen at a time,
// starting with the home screen; replacing a screen drops the old one with all its state.
//
// Closing the window asks the current screen first: it is handed the close event and may
// refuse it (a file run asks whether to stop, and the window stays until the run has ended).
class MyApp : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kApplicationTitle = "Vextrel EA ZKL";

    // A root without switches: a work screen's request for the other screen changes nothing.
    explicit MyApp(const ScreenFactory& homeScreen, QWidget* parent = nullptr);
    MyApp(const ScreenFactory& homeScreen, ScreenSwitches switches, QWidget* parent = nullptr);

    // Application title, theme and locale; once per process, before any window is built.
    static void applyApplicationSettings(QApplication& app);

    QWidget* currentScreen() const;

    // Shows `screen` (taking ownership) in place of the current one, which is deleted once
    // control is back in the event loop, so a screen may replace itself from its own button.
    void showScreen(QWidget* screen);

    // For a work screen: replaces `current` by `next` in the root that shows it. Returns false,
    // and deletes `next`, if `current` is not shown by a root.
    static bool replaceScreen(QWidget* current, QWidget* next);

    // For a work screen: replaces `current` by a fresh `next` screen, built by the switches of
    // the root that shows `current` with `seams`. Returns false, and changes nothing, if
    // `current` is not shown by a root or that root cannot build `next`.
    static bool switchScreen(QWidget* current, WorkScreen next, const PlatformSeams& seams);

    // The root's watch over decrypted text on the clipboard, for the screen of `widget`; null
    // when `widget` is not shown by a root.
    static ClipboardExpiry* clipboardExpiry(const QWidget* widget);

    // The session is ending (the desktop's SIGTERM): closes the window as the user would, but
    // nobody is asked anything; a file run is stopped as "Cancel" stops it, and the program
    // ends once it has.
    void endSession();
    // Whether the window of `widget` is closing because the session ends.
    static bool endingSession(const QWidget* widget);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Gives the keyboard to the first control of the current screen, in Tab order.
    void focusFirstControl();
    static const MyApp* rootOf(const QWidget* widget);

    ScreenSwitches switches_;
    ClipboardExpiry* clipboardExpiry_;
    bool endingSession_ = false;
};

} // namespace vextrel
