#include "dialogs/overlay_dialog.h"

#include "dialogs/behind_dialogs.h"
#include "dialogs/drop_pass_through.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace vextrel {

namespace {

// Room kept free between the panel and the window's edges.
constexpr QMargins kWindowInsets(40, 24, 40, 24);
constexpr int kScrollBarWidth = 10;
// The barrier over the window: black at 54 % opacity.
constexpr QRgb kBarrierColour = 0x8A000000;
// Behind a dialog that has no window to open in.
constexpr QRgb kStandaloneBackdrop = 0xFF302C38;
// The edge of a dialog open over another.
constexpr QRgb kStackedEdge = 0xFF8A8494;

// The open dialogs that lie inside a window, oldest first.
std::vector<OverlayDialog*>& openOverlays() {
    static std::vector<OverlayDialog*> overlays;
    return overlays;
}

bool isInputEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

bool isDragEvent(QEvent::Type type) {
    return type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
}

// What makes the dialogs modal inside their window: input for any widget of a window that has
// an open dialog goes nowhere unless it is meant for that dialog. Covering the window already
// catches the mouse; this also stops keyboard shortcuts of the screen underneath.
class InputGuard : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!isInputEvent(event->type())) {
            return false;
        }
        // Shortcuts are delivered to the shortcut or action object; its widget decides.
        QObject* owner = watched;
        while (owner != nullptr && !owner->isWidgetType()) {
            owner = owner->parent();
        }
        if (owner == nullptr) {
            return false;
        }
        const auto* widget = static_cast<QWidget*>(owner);
        // A drag that entered a dialog goes on to it after a newer one opens (or after it has
        // closed); the dialog only hands it to the window's drop targets.
        if (isDragEvent(event->type()) && qobject_cast<const OverlayDialog*>(widget) != nullptr) {
            return false;
        }
        const OverlayDialog* top = OverlayDialog::topOverlay(widget->window());
        return top != nullptr && top != widget && !top->isAncestorOf(widget);
    }
};

InputGuard& inputGuard() {
    static InputGuard guard;
    return guard;
}

QString scrollBarSheet(const QColor& thumb) {
    // Without anything to scroll the bar shows its track only.
    return QStringLiteral(
               "QScrollBar:vertical { background: #262626; width: %1px; margin: 0px;"
               " border: none; border-radius: %2px; }"
               "QScrollBar::handle:vertical { background: %3; min-height: 32px;"
               " border-radius: %2px; }"
               "QScrollBar::handle:vertical:disabled { background: transparent; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"
               " { height: 0px; border: none; background: none; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
        .arg(kScrollBarWidth)
        .arg(kScrollBarWidth / 2)
        .arg(thumb.name());
}

QWidget* makeActionsRow(const QList<QPushButton*>& actions, ActionsLayout layoutKind) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("actions"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (layoutKind == ActionsLayout::Centre || actions.size() == 1) {
        layout->addStretch();
        for (QPushButton* button : actions) {
            layout->addWidget(button);
        }
        layout->addStretch();
    } else {
        for (qsizetype i = 0; i < actions.size(); ++i) {
            if (i > 0) {
                layout->addStretch();
            }
            layout->addWidget(actions.at(i));
        }
    }
    return row;
}

} // namespace

OverlayDialog::OverlayDialog(QWidget* body, const QList<QPushButton*>& actions,
                             const OverlayOptions& options, QWidget* context)
    : QDialog(context != nullptr ? context->window() : nullptr,
              Qt::Dialog | Qt::FramelessWindowHint),
      options_(options), host_(context != nullptr ? context->window() : nullptr), body_(body),
      panel_(new QWidget(this)), scrollArea_(new QScrollArea) {
    setAttribute(Qt::WA_DeleteOnClose);
    if (host_ != nullptr) {
        setWindowFlags(Qt::Widget);
        host_->installEventFilter(this);
        // Files dragged in from outside still reach the window's drop targets (the files
        // screen takes drops during a run); the dialog lets nothing else through.
        new DropPassThrough(this, host_);
    } else {
        setWindowModality(Qt::ApplicationModal);
        setWindowTitle(QGuiApplication::applicationDisplayName());
    }
    // Keys typed while no button has the focus (the wait screen has none) stay here.
    setFocusPolicy(Qt::StrongFocus);

    panel_->setObjectName(QStringLiteral("panel"));
    // Children inherit light text on the panel's colour.
    QPalette panelPalette = panel_->palette();
    panelPalette.setColor(QPalette::Window, options_.backgroundColor);
    panelPalette.setColor(QPalette::WindowText, Qt::white);
    panelPalette.setColor(QPalette::Text, Qt::white);
    panel_->setPalette(panelPalette);

    auto* wrapper = new QWidget;
    wrapper->setObjectName(QStringLiteral("bodyWrapper"));
    auto* wrapperLayout = new QVBoxLayout(wrapper);
    wrapperLayout->setContentsMargins(options_.bodyMargins);
    wrapperLayout->addWidget(body_);

    scrollArea_->setObjectName(QStringLiteral("scrollArea"));
    scrollArea_->setAccessibleName(tr("Message"));
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setVerticalScrollBarPolicy(options_.scrollBarAlwaysOn ? Qt::ScrollBarAlwaysOn
                                                                       : Qt::ScrollBarAsNeeded);
    QScrollBar* bar = scrollArea_->verticalScrollBar();
    bar->setStyleSheet(scrollBarSheet(options_.scrollbarColor));
    connect(bar, &QScrollBar::rangeChanged, bar,
            [bar](int minimum, int maximum) { bar->setEnabled(maximum > minimum); });
    scrollArea_->setWidget(wrapper);
    // The panel is drawn by the dialog; everything on it stays see-through.
    scrollArea_->viewport()->setAutoFillBackground(false);
    wrapper->setAutoFillBackground(false);

    panel_->installEventFilter(this);
    auto* panelLayout = new QVBoxLayout(panel_);
    panelLayout->setContentsMargins(options_.padding, options_.padding, options_.padding,
                                    options_.padding);
    panelLayout->setSpacing(options_.padding);
    panelLayout->addWidget(scrollArea_, 1);
    if (!actions.isEmpty()) {
        actionsRow_ = makeActionsRow(actions, options_.actionsLayout);
        panelLayout->addWidget(actionsRow_, 0);
        QWidget* previous = scrollArea_;
        for (QPushButton* button : actions) {
            // Enter presses a button only where the dialog makes one the default itself.
            button->setAutoDefault(false);
            // Tab goes from the text to the buttons, left to right.
            setTabOrder(previous, button);
            previous = button;
        }
    }
}

OverlayDialog::~OverlayDialog() {
    auto& overlays = openOverlays();
    if (std::erase(overlays, this) > 0) {
        if (overlays.empty()) {
            qApp->removeEventFilter(&inputGuard());
        }
        // Deleted while open: what lay behind it becomes reachable again.
        updateReachBehindDialogs(host_, topOverlay(host_), this);
        handFocusOnToDialogsAbove();
    }
}

OverlayDialog* OverlayDialog::topOverlay(const QWidget* window) {
    const auto& overlays = openOverlays();
    for (auto it = overlays.rbegin(); it != overlays.rend(); ++it) {
        if ((*it)->window() == window) {
            return *it;
        }
    }
    return nullptr;
}

void OverlayDialog::reject() {
    if (options_.closesOnOutsideClick) {
        QDialog::reject();
    }
}

void OverlayDialog::setVisible(bool visible) {
    if (host_ == nullptr) {
        if (visible && !isVisible()) {
            coverHost();
        }
        QDialog::setVisible(visible);
        return;
    }
    auto& overlays = openOverlays();
    // Registration, not isVisible(), tells whether this dialog is open: a dialog opened in a
    // window that is itself hidden is open without being visible.
    const bool open = std::find(overlays.begin(), overlays.end(), this) != overlays.end();
    if (visible && !open) {
        // The window's own focus widget, which is kept while the window is inactive (the
        // launch notice may open before the window has been activated).
        QWidget* windowFocus = host_ != nullptr ? host_->window()->focusWidget() : nullptr;
        focusBefore_ = windowFocus != nullptr ? windowFocus : QApplication::focusWidget();
        coverHost();
        overlays.push_back(this);
        if (overlays.size() == 1) {
            qApp->installEventFilter(&inputGuard());
        }
        updateReachBehindDialogs(host_, this);
        QDialog::setVisible(true);
        raise();
        focusInside();
        return;
    }
    QDialog::setVisible(visible);
    if (!visible && open) {
        std::erase(overlays, this);
        if (overlays.empty()) {
            qApp->removeEventFilter(&inputGuard());
        }
        OverlayDialog* top = topOverlay(host_);
        updateReachBehindDialogs(host_, top);
        handFocusOnToDialogsAbove();
        // Give the keyboard back to where it was, if that can be reached again; else it stays
        // in the dialog that is now on top.
        if (focusBefore_ != nullptr && focusBefore_->isEnabled() &&
            (top == nullptr || top->isAncestorOf(focusBefore_))) {
            focusBefore_->setFocus(Qt::OtherFocusReason);
        } else if (top != nullptr && !top->isAncestorOf(QApplication::focusWidget())) {
            top->focusInside();
        }
    }
}

// A dialog opened over this one keeps the keyboard's place inside it; when this one goes
// first, that place is gone, and the keyboard is to go back where it was before this one.
void OverlayDialog::handFocusOnToDialogsAbove() {
    for (OverlayDialog* other : openOverlays()) {
        // Still alive here: this dialog's children go only after it has closed.
        if (other != this && other->host_ == host_ && other->focusBefore_ != nullptr &&
            isAncestorOf(other->focusBefore_)) {
            other->focusBefore_ = focusBefore_;
        }
    }
}

void OverlayDialog::focusInside() {
    const QList<QPushButton*> buttons = findChildren<QPushButton*>();
    const auto defaultButton = std::find_if(buttons.begin(), buttons.end(),
                                            [](const QPushButton* b) { return b->isDefault(); });
    if (defaultButton != buttons.end()) {
        (*defaultButton)->setFocus(Qt::ActiveWindowFocusReason);
    } else if (actionsRow_ != nullptr) {
        scrollArea_->setFocus(Qt::ActiveWindowFocusReason);
    } else {
        setFocus(Qt::ActiveWindowFocusReason);
    }
}

bool OverlayDialog::focusNextPrevChild(bool next) {
    if (host_ == nullptr) {
        return QDialog::focusNextPrevChild(next);
    }
    // Tab cycles through this dialog's controls only; the window underneath is out of reach.
    QList<QWidget*> chain;
    for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) != 0) {
            chain.append(w);
        }
    }
    if (chain.isEmpty()) {
        return true;
    }
    const qsizetype current = chain.indexOf(QApplication::focusWidget());
    qsizetype target = 0;
    if (current < 0) {
        target = next ? 0 : chain.size() - 1;
    } else {
        target = (current + (next ? 1 : chain.size() - 1)) % chain.size();
    }
    chain.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool OverlayDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && event->type() == QEvent::Resize && isVisible()) {
        coverHost();
    }
    // A part added to the window while a dialog is open there (a screen that replaced
    // another) lies behind the dialog like the rest.
    if (watched == host_ && event->type() == QEvent::ChildAdded && topOverlay(host_) == this) {
        updateReachBehindDialogs(host_, this);
    }
    // The body may grow or shrink while open (a status line that changes, say).
    if (watched == panel_ && event->type() == QEvent::LayoutRequest) {
        placePanel();
    }
    return QDialog::eventFilter(watched, event);
}

void OverlayDialog::coverHost() {
    if (host_ != nullptr) {
        setGeometry(host_->rect());
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 800);
    const QSize limit = options_.maxPanelSize.grownBy(kWindowInsets).boundedTo(available.size());
    const QSize size = panelSizeWithin(limit).grownBy(kWindowInsets);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available));
}

QSize OverlayDialog::panelSizeWithin(const QSize& area) const {
    const QSize room = area.shrunkBy(kWindowInsets);
    const int maxWidth = std::min(options_.maxPanelSize.width(), room.width());
    const int maxHeight = std::min(options_.maxPanelSize.height(), room.height());
    const QMargins& margins = options_.bodyMargins;
    const int chromeWidth = 2 * options_.padding + margins.left() + margins.right() +
                            (options_.scrollBarAlwaysOn ? kScrollBarWidth : 0);

    const int bodyNatural = std::max(std::min(body_->sizeHint().width(), options_.maxBodyWidth),
                                     body_->minimumSizeHint().width());
    const int actionsWidth = actionsRow_ != nullptr ? actionsRow_->sizeHint().width() : 0;
    const int width = std::min(
        maxWidth, std::max(bodyNatural + chromeWidth, actionsWidth + 2 * options_.padding));

    const int bodyWidth = width - chromeWidth;
    const int bodyHeight =
        body_->hasHeightForWidth() ? body_->heightForWidth(bodyWidth) : body_->sizeHint().height();
    int height = 2 * options_.padding + margins.top() + margins.bottom() + bodyHeight;
    if (actionsRow_ != nullptr) {
        height += options_.padding + actionsRow_->sizeHint().height();
    }
    return {width, std::min(maxHeight, height)};
}

void OverlayDialog::placePanel() {
    const QSize size = panelSizeWithin(this->size());
    panel_->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, rect()));
}

void OverlayDialog::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(),
                     QColor::fromRgba(host_ != nullptr ? kBarrierColour : kStandaloneBackdrop));
    painter.setRenderHint(QPainter::Antialiasing);
    // Over another dialog's black panel (a question over the wait screen) an edge shows where
    // this one ends; without it the two read as one, buttons and all.
    const auto& overlays = openOverlays();
    const bool overAnother =
        host_ != nullptr && topOverlay(host_) == this &&
        std::count_if(overlays.begin(), overlays.end(),
                      [this](const OverlayDialog* o) { return o->host_ == host_; }) > 1;
    painter.setPen(overAnother ? QPen(QColor::fromRgb(kStackedEdge), 2) : QPen(Qt::NoPen));
    painter.setBrush(options_.backgroundColor);
    const QRectF panel = QRectF(panel_->geometry());
    painter.drawRoundedRect(overAnother ? panel.adjusted(1, 1, -1, -1) : panel,
                            options_.cornerRadius, options_.cornerRadius);
}

void OverlayDialog::mousePressEvent(QMouseEvent* event) {
    if (!panel_->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

void OverlayDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placePanel();
}

} // namespace vextrel
