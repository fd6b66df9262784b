/*
 * Shows a strength estimate as a label with a segmented bar painted in its left margin.
 * showEstimate() and clearEstimate() change the band, the texts and the visibility together, and
 * paintEvent() reads the band to draw the bar.
 */
#include "widgets/strength_meter.h"

#include <QPainter>

namespace vextrel {

namespace {

constexpr int kSegments = 3;
constexpr int kSegmentWidth = 16;
constexpr int kSegmentHeight = 6;
constexpr int kSegmentGap = 3;
// Three segments and the two gaps between them: 3 * 16 + 2 * 3 = 54.
constexpr int kBarWidth = kSegments * kSegmentWidth + (kSegments - 1) * kSegmentGap;
constexpr int kTextGap = 8;

// Material red, amber and green at shades that stand out on the light window.
QColor bandColour(StrengthBand band) {
    switch (band) {
    case StrengthBand::weak:
        return QColor::fromRgb(0xFFC62828);
    case StrengthBand::fair:
        return QColor::fromRgb(0xFFF9A825);
    case StrengthBand::strong:
        return QColor::fromRgb(0xFF2E7D32);
    }
    return {};
}

int litSegments(StrengthBand band) {
    switch (band) {
    case StrengthBand::weak:
        return 1;
    case StrengthBand::fair:
        return 2;
    case StrengthBand::strong:
        return 3;
    }
    return 0;
}

} // namespace

StrengthMeter::StrengthMeter(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("passwordStrength"));
    setAccessibleName(kAccessibleName);
    // Pushes the text to x = 62, leaving the space before it for the bar that paintEvent() draws.
    setContentsMargins(kBarWidth + kTextGap, 0, 0, 0);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextFormat(Qt::PlainText);
    // The ignored width keeps a longer or shorter summary from changing the layout around it.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    clearEstimate();
}

void StrengthMeter::showEstimate(const StrengthEstimate& estimate) {
    band_ = estimate.band;
    const QString summary = QString::fromStdString(strengthSummary(estimate));
    const QString description =
        summary + QStringLiteral(". ") + QString::fromStdString(timeToGuessText(estimate)) + '.';
    setText(summary);
    setToolTip(description);
    setAccessibleDescription(description);
    show();
    update();
}

void StrengthMeter::clearEstimate() {
    band_.reset();
    clear();
    setToolTip({});
    setAccessibleDescription({});
    hide();
}

QSize StrengthMeter::sizeHint() const {
    return {kBarWidth + kTextGap + fontMetrics().horizontalAdvance(text()),
            std::max(kSegmentHeight, fontMetrics().height())};
}

QSize StrengthMeter::minimumSizeHint() const {
    return {kBarWidth, std::max(kSegmentHeight, fontMetrics().height())};
}

void StrengthMeter::paintEvent(QPaintEvent* event) {
    // The base class draws the text first; the bar then goes into the empty margin.
    QLabel::paintEvent(event);
    if (!band_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Centres the bar: in a height of 16 it starts at (16 - 6) / 2 = 5.
    const int top = (height() - kSegmentHeight) / 2;
    const QColor off = palette().color(QPalette::Mid);
    for (int i = 0; i < kSegments; ++i) {
        // For a fair estimate, segments 0 and 1 take the band's colour and segment 2 the
        // palette's; they start at x = 0, 19 and 38.
        painter.setBrush(i < litSegments(*band_) ? bandColour(*band_) : off);
        painter.drawRoundedRect(
            QRectF(i * (kSegmentWidth + kSegmentGap), top, kSegmentWidth, kSegmentHeight), 2, 2);
    }
}

} // namespace vextrel
