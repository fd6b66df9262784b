/*
 * Draws three line icons with a given painter, each fitted to the largest centred square of the
 * box it receives. Shapes are given as fractions of that square's side, and pen widths are a share
 * of it too, so an icon keeps its proportions at any size. Each function saves the painter before
 * usePen changes it and restores it at the end, so the caller's pen, brush and hints survive.
 */
#include "screens/files/file_icons.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vextrel {

namespace {

// A square of the box's shorter side, in its middle.
QRectF square(const QRectF& box) {
    // The shorter side decides, so a wide or tall box leaves empty margins instead of stretching
    // the icon.
    const double side = std::min(box.width(), box.height());
    return {box.center().x() - side / 2, box.center().y() - side / 2, side, side};
}

void usePen(QPainter& painter, const QColor& colour, double width) {
    painter.setRenderHint(QPainter::Antialiasing);
    // At least 1 wide, so that lines stay visible in small icons: a side of 8 would otherwise give
    // 8 / 16 = 0.5.
    painter.setPen(QPen(colour, std::max(1.0, width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
}

} // namespace

void drawBoxIcon(QPainter& painter, const QRectF& box, const QColor& colour) {
    const QRectF s = square(box);
    const double u = s.width();
    painter.save();
    usePen(painter, colour, u / 16);
    // Maps fractions of the square to painter coordinates. With a side of 72, (0.50, 0.48) lies 36
    // to the right of and 34.56 below the square's top left corner.
    const auto at = [&](double x, double y) { return QPointF(s.left() + x * u, s.top() + y * u); };

    // The tray: an open top with its flaps folded out.
    QPainterPath tray;
    tray.moveTo(at(0.08, 0.52));
    tray.lineTo(at(0.30, 0.52));
    tray.lineTo(at(0.38, 0.64));
    tray.lineTo(at(0.62, 0.64));
    tray.lineTo(at(0.70, 0.52));
    tray.lineTo(at(0.92, 0.52));
    tray.lineTo(at(0.92, 0.90));
    tray.lineTo(at(0.08, 0.90));
    tray.closeSubpath();
    painter.drawPath(tray);

    // The arrow into it.
    painter.drawLine(at(0.50, 0.08), at(0.50, 0.48));
    QPainterPath head;
    head.moveTo(at(0.36, 0.34));
    // The tip is the end of the shaft drawn above; the two have to move together.
    head.lineTo(at(0.50, 0.48));
    head.lineTo(at(0.64, 0.34));
    painter.drawPath(head);
    painter.restore();
}

void drawDocumentIcon(QPainter& painter, const QRectF& box, const QColor& colour) {
    const QRectF s = square(box);
    const double u = s.width();
    painter.save();
    usePen(painter, colour, u / 14);
    const auto at = [&](double x, double y) { return QPointF(s.left() + x * u, s.top() + y * u); };

    QPainterPath sheet;
    sheet.moveTo(at(0.20, 0.06));
    sheet.lineTo(at(0.58, 0.06));
    // The slanted edge cuts off the top right corner. The fold below starts and ends on this
    // edge's two ends, so a change here has to be made there as well.
    sheet.lineTo(at(0.80, 0.28));
    sheet.lineTo(at(0.80, 0.94));
    sheet.lineTo(at(0.20, 0.94));
    sheet.closeSubpath();
    painter.drawPath(sheet);

    QPainterPath fold;
    fold.moveTo(at(0.58, 0.06));
    fold.lineTo(at(0.58, 0.28));
    fold.lineTo(at(0.80, 0.28));
    painter.drawPath(fold);

    for (const double y : {0.48, 0.62, 0.76}) {
        painter.drawLine(at(0.32, y), at(0.68, y));
    }
    painter.restore();
}

void drawRemoveMark(QPainter& painter, const QRectF& box, const QColor& colour) {
    const QRectF s = square(box);
    // A quarter is taken off each side, so the cross spans the middle half: in a box of 16 the
    // inset is 4 and the cross is 8 wide.
    const double inset = s.width() * 0.25;
    const QRectF cross = s.adjusted(inset, inset, -inset, -inset);
    painter.save();
    usePen(painter, colour, s.width() / 9);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
    painter.restore();
}

} // namespace vextrel
