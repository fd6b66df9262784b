#pragma once

class QApplication;

namespace vextrel {

// Enter and keypad Enter press the button that has the keyboard focus, as Space does: every
// push button, eye button, the destination label and a file card, on the screens and in the
// dialogs. Installed once on the application.
void installEnterPressesFocus(QApplication& app);

} // namespace vextrel
