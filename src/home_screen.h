#pragma once

#include "common.h"
#include "platform_seams.h"

#include <QWidget>

#include <functional>

namespace vextrel {

// Builds a new work screen; the application root shows what its home-screen factory builds.
using ScreenFactory = std::function<QWidget*()>;

// The screen the application opens on.
QWidget* makeHomeScreen();

// Stands in for the text screen until it exists: a title, a line saying what will come, and
// the About dialog. Like every work screen it owns its Common and shows the launch notice.
class PlaceholderScreen : public QWidget {
    Q_OBJECT

public:
    explicit PlaceholderScreen(PlatformSeams seams = {}, QWidget* parent = nullptr);

private:
    Common common_;
    PlatformSeams seams_;
};

} // namespace vextrel
