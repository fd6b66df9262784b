/*
 * Shows either a one-line prompt or three lines about the chosen folder on a button, shrunk
 * together until they fit a band of fixed height. setFolder stores the folder, and layoutLines
 * turns it into texts and fonts; lines, heightAt and paintEvent read that same list, so what is
 * announced, measured and painted agrees. The scale is not stored: each paint works it out again
 * from the widget's present size. layOutLine serves for both measuring and drawing, so a row
 * breaks at the same place in both.
 */
#include "screens/files/destination_label.h"

#include "widgets/theme.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace vextrel {

namespace {

constexpr int kBandHeight = 88;
constexpr int kPadding = 6;
constexpr double kLineGap = 2;

// Lays one line out in rows no wider than `width`, breaking inside a word where it must, and
// returns the height used; draws the rows centred at `top` when a painter is given.
double layOutLine(const QString& text, const QFont& font, double width, QPainter* painter,
                  double top) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(Qt::AlignHCenter);
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    // The width must be set before the height is read or the next row is made: it decides how much
    // text the row takes, and the next row starts where this one ends. An invalid row means the
    // text is used up.
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLineWidth(width);
        row.setPosition(QPointF(0, y));
        y += row.height();
    }
    layout.endLayout();
    if (painter != nullptr) {
        layout.draw(painter, QPointF(0, top));
    }
    return y;
}

} // namespace

DestinationLabel::DestinationLabel(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("destinationLabel"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Goes through setFolder so that the text and the accessible name hold the prompt from the
    // start.
    setFolder(std::nullopt);
}

void DestinationLabel::setFolder(const std::optional<QString>& normalisedFolder) {
    folder_ = normalisedFolder;
    const QStringList shown = lines();
    setText(shown.join(QLatin1Char('\n')));
    setAccessibleName(shown.join(QLatin1Char(' ')));
    update();
}

QStringList DestinationLabel::lines() const {
    QStringList shown;
    for (const Line& line : layoutLines()) {
        shown.append(line.text);
    }
    return shown;
}

QList<DestinationLabel::Line> DestinationLabel::layoutLines() const {
    QFont large = font();
    large.setPixelSize(kLargeTextPixelSize);
    large.setWeight(QFont::Bold);
    if (!folder_) {
        return {{kSelectText, large}};
    }
    return {{kSetText, font()}, {*folder_, large}, {kChangeText, font()}};
}

double DestinationLabel::heightAt(double width) const {
    const QList<Line> shown = layoutLines();
    // Gaps lie only between lines: three lines add 2 * 2 = 4, a single line adds 0.
    double height = kLineGap * static_cast<double>(shown.size() - 1);
    for (const Line& line : shown) {
        height += layOutLine(line.text, line.font, width, nullptr, 0);
    }
    return height;
}

// At scale s the lines are laid out in width/s and take heightAt(width/s)*s of the band; the
// largest s up to 1 that fits is found by halving the interval.
double DestinationLabel::fittingScale(const QSizeF& area) const {
    // A widget no larger than its padding leaves a zero or negative area; there is nothing to fit,
    // and 1 is a scale the caller can divide by.
    if (area.width() <= 0 || area.height() <= 0) {
        return 1;
    }
    const auto fits = [&](double s) { return heightAt(area.width() / s) * s <= area.height(); };
    if (fits(1)) {
        return 1;
    }
    // 0.05 is the floor. It is not tested itself, so it is also the answer when none of the tried
    // scales fits.
    double low = 0.05;
    double high = 1;
    // Twelve halvings narrow the interval of 0.95 to about 0.0002. The first scale tried is 0.525;
    // if it fits, the search goes on between 0.525 and 1, otherwise between 0.05 and 0.525.
    for (int i = 0; i < 12; ++i) {
        const double middle = (low + high) / 2;
        (fits(middle) ? low : high) = middle;
    }
    // The lower end is the last scale that was seen to fit, while the upper end is known not to.
    return low;
}

QRectF DestinationLabel::contentArea() const {
    return QRectF(rect()).adjusted(kPadding, kPadding, -kPadding, -kPadding);
}

double DestinationLabel::scale() const {
    return fittingScale(contentArea().size());
}

QSize DestinationLabel::sizeHint() const {
    return {400, kBandHeight};
}

QSize DestinationLabel::minimumSizeHint() const {
    return {100, kBandHeight};
}

void DestinationLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(seedTint(0.45, isDown() ? 0.88 : 0.94));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kCardCornerRadius,
                                kCardCornerRadius);
    }
    if (hasFocus()) {
        painter.setPen(QPen(QColor::fromRgb(kFocusRingOnLight), kFocusRingWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), kCardCornerRadius,
                                kCardCornerRadius);
    }

    const QRectF area = contentArea();
    const double s = fittingScale(area.size());
    // The painter is scaled below, so the layout width is given in unscaled units: an area 388
    // wide at scale 0.5 is laid out 776 wide and painted 388 wide.
    const double width = area.width() / s;
    const double height = heightAt(width) * s;
    // Moved before scaling, so the centring offset counts in widget pixels and is not shrunk with
    // the text.
    painter.translate(area.left(), area.top() + (area.height() - height) / 2);
    painter.scale(s, s);
    painter.setPen(palette().color(QPalette::WindowText));
    double y = 0;
    for (const Line& line : layoutLines()) {
        y += layOutLine(line.text, line.font, width, &painter, y) + kLineGap;
    }
}

} // namespace vextrel
