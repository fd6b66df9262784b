#include "wait/spinner.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace vextrel {

namespace {

constexpr int kStrokeWidth = 4;
constexpr double kDegreesPerStep = 10.8; // one turn in 33 steps, about 1.3 s at 40 ms
constexpr int kBreathSteps = 50;         // the arc grows and shrinks every 2 s
constexpr double kMinSweep = 30;
constexpr double kMaxSweep = 270;

} // namespace

Spinner::Spinner(const QColor& colour, QWidget* parent) : QWidget(parent), colour_(colour) {
    setObjectName(QStringLiteral("spinner"));
    setAccessibleName(tr("Working"));
    setFixedSize(sizeHint());
}

void Spinner::advance() {
    ++phase_;
    update();
}

void Spinner::paintEvent(QPaintEvent* /*event*/) {
    const double breath =
        0.5 - 0.5 * std::cos(2 * std::numbers::pi * (phase_ % kBreathSteps) / kBreathSteps);
    const double sweep = kMinSweep + (kMaxSweep - kMinSweep) * breath;
    const double start = std::fmod(90.0 - phase_ * kDegreesPerStep, 360.0);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour_, kStrokeWidth, Qt::SolidLine, Qt::RoundCap));
    const qreal inset = kStrokeWidth / 2.0 + 1;
    const QRectF circle = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // QPainter measures arcs in sixteenths of a degree, counter-clockwise; negative turns
    // the arc clockwise.
    painter.drawArc(circle, static_cast<int>(start * 16), static_cast<int>(-sweep * 16));
}

} // namespace vextrel
