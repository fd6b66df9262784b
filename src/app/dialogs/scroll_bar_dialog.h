#pragma once

#include "dialogs/overlay_dialog.h"

#include <QList>

class QPushButton;
class QScrollBar;

namespace vextrel {

// The frame of the message dialog, the About dialog and the result report: a black panel with
// rounded corners, at most 600 by 700, whose body scrolls under an always-visible blue scroll
// bar while the buttons under it stay in view. A click outside the panel closes it.
class ScrollBarDialog : public OverlayDialog {
    Q_OBJECT

public:
    static constexpr Qt::Alignment actionsAlignment = Qt::AlignHCenter;
    static constexpr QRgb backgroundColor = 0xFF000000;
    static constexpr QRgb scrollbarColor = kBlueAccent;

    ScrollBarDialog(QWidget* content, const QList<QPushButton*>& actions, QWidget* context);

    // The scroll position shared by the scrolling area and its bar; it lives as long as the
    // dialog is open.
    QScrollBar* scrollController() const;

    static OverlayOptions frameOptions();
};

} // namespace vextrel
