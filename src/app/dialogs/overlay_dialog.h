#pragma once

#include "widgets/theme.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QSize>

class QPushButton;
class QScrollArea;

namespace vextrel {

enum class ActionsLayout {
    Centre,       // the buttons side by side in the middle of the row
    SpreadToEnds, // the first button at the left end, the last at the right end
};

struct OverlayOptions {
    QColor backgroundColor = Qt::black;
    int cornerRadius = 12;
    int padding = 16; // between the panel's edge and its parts, and between body and buttons
    QSize maxPanelSize{600, 700};
    int maxBodyWidth = QWIDGETSIZE_MAX;
    QMargins bodyMargins; // around the body inside the scrolling area
    bool scrollBarAlwaysOn = false;
    QColor scrollbarColor = QColor::fromRgb(kBlueAccent);
    ActionsLayout actionsLayout = ActionsLayout::Centre;
    bool closesOnOutsideClick = true; // and on Escape
};

// The modal frame every dialog of the application opens in. It lies over the whole window it
// opens in, dims it, and takes all input meant for the window while it is open: a click on the
// dimmed part closes it when the options allow. In the middle sits one rounded panel holding
// the body in a scrolling area and, under it, a row of buttons that always stays in view. The
// panel is only as large as its body needs, within the window and the options' limits.
//
// Living inside the window (rather than as a window of its own) keeps it exactly over the
// window wherever the window goes, on every platform. Without a window to open in it becomes
// an application-modal window of its own.
//
// While it is open, everything else in the window is disabled (see updateReachBehindDialogs),
// so that no means at all, an assistive technology's included, reaches what lies behind it; the
// keyboard goes back to where it was when it closes.
//
// The dialog deletes itself once closed and emits finished() then.
class OverlayDialog : public QDialog {
    Q_OBJECT

public:
    // `context` is any widget of the window to open over.
    OverlayDialog(QWidget* body, const QList<QPushButton*>& actions, const OverlayOptions& options,
                  QWidget* context);
    ~OverlayDialog() override;

    const OverlayOptions& options() const { return options_; }
    QWidget* panel() const { return panel_; }
    QScrollArea* scrollArea() const { return scrollArea_; }

    // The dialog that currently takes the input of `window`, if any: the one opened last.
    static OverlayDialog* topOverlay(const QWidget* window);

    // A click outside the panel and Escape end here; they close the dialog only when the
    // options allow it. Buttons close it with done().
    void reject() override;
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void coverHost();
    void placePanel();
    void focusInside();
    void handFocusOnToDialogsAbove();
    QSize panelSizeWithin(const QSize& area) const;

    OverlayOptions options_;
    QPointer<QWidget> host_;
    QPointer<QWidget> focusBefore_;
    QWidget* body_;
    QWidget* panel_;
    QScrollArea* scrollArea_;
    QWidget* actionsRow_ = nullptr;
};

} // namespace vextrel
