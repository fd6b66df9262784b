/*
 * Makes a fresh text screen on each call and leaves its ownership to the caller.
 */
#include "home_screen.h"

#include "ui_text.h"

namespace vextrel {

QWidget* makeHomeScreen() {
    return new UIPageTextMode;
}

} // namespace vextrel
