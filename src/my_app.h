#pragma once

#include "home_screen.h"

#include <QWidget>

class QApplication;

namespace vextrel {

// The application root and the content of the one window. It shows one work screen at a time,
// starting with the home screen; replacing a screen drops the old one with all its state.
class MyApp : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kApplicationTitle = "Vextrel EA ZKL";

    explicit MyApp(const ScreenFactory& homeScreen = makeHomeScreen, QWidget* parent = nullptr);

    // Application title, theme and locale; once per process, before any window is built.
    static void applyApplicationSettings(QApplication& app);

    QWidget* currentScreen() const;

    // Shows `screen` (taking ownership) in place of the current one, which is deleted once
    // control is back in the event loop, so a screen may replace itself from its own button.
    void showScreen(QWidget* screen);

    // For a work screen: replaces `current` by `next` in the root that shows it. Returns false,
    // and deletes `next`, if `current` is not shown by a root.
    static bool replaceScreen(QWidget* current, QWidget* next);
};

} // namespace vextrel
