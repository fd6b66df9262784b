/*
 * Puts a body and its buttons into an OverlayDialog with one fixed look and closing rule; the
 * caller then names the dialog, connects the buttons and shows it.
 */
#include "dialogs/alert_dialog.h"

namespace vextrel {

OverlayDialog* makeAlertDialog(QWidget* body, const QList<QPushButton*>& actions,
                               ActionsLayout actionsLayout, QWidget* context) {
    OverlayOptions options;
    options.backgroundColor = Qt::black;
    options.cornerRadius = 28;
    options.padding = 24;
    options.maxBodyWidth = 400;
    options.actionsLayout = actionsLayout;
    options.closesOnOutsideClick = false;
    return new OverlayDialog(body, actions, options, context);
}

} // namespace vextrel
