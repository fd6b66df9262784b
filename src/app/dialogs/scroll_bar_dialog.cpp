/*
 * Sets the fixed look and closing rule of a scrolling dialog; the base class does the layout,
 * painting and input.
 */
#include "dialogs/scroll_bar_dialog.h"

#include <QScrollArea>
#include <QScrollBar>

namespace vextrel {

OverlayOptions ScrollBarDialog::frameOptions() {
    OverlayOptions options;
    options.backgroundColor = QColor::fromRgb(backgroundColor);
    options.cornerRadius = 12;
    options.maxPanelSize = QSize(600, 700);
    // With the 10 px bar beside it, the body keeps 18 px clear on its right.
    options.bodyMargins = QMargins(4, 4, 8, 4);
    // The base reserves the bar's width: a 600 px panel leaves the body 600 - 32 - 12 - 10 = 546
    // px.
    options.scrollBarAlwaysOn = true;
    options.scrollbarColor = QColor::fromRgb(scrollbarColor);
    options.actionsLayout = ActionsLayout::Centre;
    options.closesOnOutsideClick = true;
    return options;
}

// frameOptions() must stay static, since it runs before the base exists.
ScrollBarDialog::ScrollBarDialog(QWidget* content, const QList<QPushButton*>& actions,
                                 QWidget* context)
    : OverlayDialog(content, actions, frameOptions(), context) {}

QScrollBar* ScrollBarDialog::scrollController() const {
    return scrollArea()->verticalScrollBar();
}

} // namespace vextrel
