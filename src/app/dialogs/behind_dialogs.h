#pragma once

class QWidget;

namespace vextrel {

// Makes everything of `window` but its top dialog `top` unreachable while a dialog is open
// there, and reachable again once none is (`top` null). The dialog's input guard already keeps
// the mouse and the keyboard away from what lies behind it; an assistive technology, though,
// presses a control through its accessible interface, with no input event at all, and sees
// every enabled control as one it may use. So each part of the window that lies behind the
// top dialog (the screen, and any older dialog) is disabled, which both says to the reader
// that it cannot be used and refuses its accessible actions, and is enabled again exactly:
// a part that was disabled for reasons of its own before is left alone.
//
// `leaving` is a dialog on its way out (being deleted), which is neither blocked nor freed.
void updateReachBehindDialogs(QWidget* window, const QWidget* top,
                              const QWidget* leaving = nullptr);

} // namespace vextrel
