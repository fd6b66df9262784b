// The root's half of a switch between the work screens: it builds the screen asked for, so that
// neither screen has to know the other.

#include "shell/my_app.h"

namespace vextrel {

MyApp::MyApp(const ScreenFactory& homeScreen, ScreenSwitches switches, QWidget* parent)
    : MyApp(homeScreen, parent) {
    switches_ = std::move(switches);
}

bool MyApp::switchScreen(QWidget* current, WorkScreen next, const PlatformSeams& seams) {
    for (QWidget* w = current; w != nullptr; w = w->parentWidget()) {
        if (auto* root = qobject_cast<MyApp*>(w)) {
            const ScreenSwitch& build =
                next == WorkScreen::text ? root->switches_.text : root->switches_.files;
            if (!build) {
                return false;
            }
            root->showScreen(build(seams));
            // A switch starts the new screen from the top, for the keyboard and for a screen
            // reader alike, wherever the screen would put the keyboard when the window opens.
            root->focusFirstControl();
            return true;
        }
    }
    return false;
}

} // namespace vextrel
