#pragma once

#include <QWidget>

#include <functional>

namespace vextrel {

// Builds a new work screen; the application root shows what its home-screen factory builds.
using ScreenFactory = std::function<QWidget*()>;

// The screen the application opens on: the text screen.
QWidget* makeHomeScreen();

} // namespace vextrel
