/*
 * Draws a rounded outline with its label set into the top edge, around a layout that callers fill
 * through content(). The label's height, taken from a slightly smaller font, fixes both the top
 * margin of the layout and the line on which the edge is painted, so the two must use the same
 * measure. A connection to the application's focus changes keeps focusInside_ current, and
 * painting reads it to pick colours and line width.
 */
#include "widgets/labelled_frame.h"

#include "widgets/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace vextrel {

namespace {

constexpr double kCornerRadius = 6.0;
constexpr int kSidePadding = 6;
constexpr int kLabelInset = 10; // from the box's left edge to the label's gap
constexpr int kLabelGap = 4;    // free outline on either side of the label

QFont labelFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.9);
    return font;
}

} // namespace

LabelledFrame::LabelledFrame(const QString& label, QWidget* parent)
    : QWidget(parent), label_(label), content_(new QHBoxLayout(this)) {
    content_->setSpacing(4);
    updateMargins();
    // The signal reports focus moves across the whole application, with a null widget when focus
    // leaves it. A repaint is asked for just when the answer changes. Passing this as the context
    // ends the connection when the frame is destroyed.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* /*old*/, QWidget* now) {
        // A button inside (the eye) draws its own ring; the outline marks the field alone.
        const bool inside =
            now != nullptr && isAncestorOf(now) && qobject_cast<QAbstractButton*>(now) == nullptr;
        if (inside != focusInside_) {
            focusInside_ = inside;
            update();
        }
    });
}

int LabelledFrame::labelHeight() const {
    return QFontMetrics(labelFont(font())).height();
}

void LabelledFrame::updateMargins() {
    const int top = labelHeight();
    content_->setContentsMargins(kSidePadding, top, kSidePadding, kSidePadding / 2);
}

QSize LabelledFrame::minimumSizeHint() const {
    const QSize inner = QWidget::minimumSizeHint();
    const int labelWidth = QFontMetrics(labelFont(font())).horizontalAdvance(label_);
    // The frame never asks for less than its label needs: a label 80 wide takes 80 + 2 * (10 + 4)
    // = 108, even if the field inside is narrower.
    return {std::max(inner.width(), labelWidth + 2 * (kLabelInset + kLabelGap)), inner.height()};
}

void LabelledFrame::changeEvent(QEvent* event) {
    // The top margin comes from the font, so without this a larger font would let the label run
    // into the field.
    if (event->type() == QEvent::FontChange) {
        updateMargins();
    }
    QWidget::changeEvent(event);
}

void LabelledFrame::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = labelFont(this->font());
    const QFontMetrics metrics(font);
    const double lineY = labelHeight() / 2.0;
    // A pen is centred on its path, so moving the box in by half the line width keeps the whole
    // stroke inside the widget.
    const double inset = focusInside_ ? kFocusRingWidth / 2.0 : 0.5;
    const QRectF box = QRectF(rect()).adjusted(inset, lineY, -inset, -inset);

    const QColor outline =
        focusInside_ ? QColor::fromRgb(kFocusRingOnLight) : palette().color(QPalette::Mid);
    painter.setPen(QPen(outline, focusInside_ ? kFocusRingWidth : 1));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(box, kCornerRadius, kCornerRadius);

    // The label sits in a gap of the top edge: clear the edge under it, then write it.
    const int labelWidth = metrics.horizontalAdvance(label_);
    const QRectF gap(kLabelInset, 0, labelWidth + 2 * kLabelGap, labelHeight());
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Window));
    // The gap is painted in two parts, so the label stands on the window's colour above the edge
    // and on the field's colour below it. With a label 16 high the edge lies at 8, and the colours
    // meet at 9.5, just past a thin line.
    painter.drawRect(QRectF(gap.left(), 0, gap.width(), lineY + 1.5));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRect(QRectF(gap.left(), lineY + 1.5, gap.width(), gap.height() - lineY - 1.5));
    painter.setFont(font);
    painter.setPen(focusInside_ ? QColor::fromRgb(kSeedColour)
                                : palette().color(QPalette::WindowText));
    painter.drawText(gap.adjusted(kLabelGap, 0, -kLabelGap, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     label_);
}

} // namespace vextrel
