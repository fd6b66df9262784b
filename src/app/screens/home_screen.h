#pragma once

#include "shell/my_app.h"

#include <QWidget>

namespace vextrel {

// The screen the application opens on: the text screen.
QWidget* makeHomeScreen();

// The product's switches between the two work screens: each builds a fresh screen with the
// product's defaults and the seams of the screen that asked. The root holds them, so the screens
// never include each other.
ScreenSwitches makeWorkScreenSwitches();

} // namespace vextrel
