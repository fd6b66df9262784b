#pragma once

#include "dialogs/overlay_dialog.h"

#include <QList>

class QPushButton;

namespace vextrel {

// The black alert used for the launch notice, the decryption caution and the wait screen:
// body at most 400 wide and scrolling only if the window is too short for it. A click outside
// or Escape does not close it; only its own buttons (or the code that opened it) do.
OverlayDialog* makeAlertDialog(QWidget* body, const QList<QPushButton*>& actions,
                               ActionsLayout actionsLayout, QWidget* context);

} // namespace vextrel
