/*
 * Paints the button icons as vector strokes through a custom icon engine. QIcon calls the engine
 * with a size and mode; paint fits a centred square into that area, sets up the pen and passes
 * both to the drawing function for the icon. Those functions place their points as fractions of
 * the square, so a shape keeps its proportions at any size. They rely on the pen and the empty
 * brush that paint has set.
 */
#include "widgets/line_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace vextrel {

namespace {

void drawEye(QPainter& painter, const QRectF& box, bool struck) {
    const double w = box.width();
    const double h = box.height();
    QPainterPath outline;
    outline.moveTo(box.left() + 0.06 * w, box.center().y());
    outline.quadTo(box.center().x(), box.top() + 0.05 * h, box.right() - 0.06 * w,
                   box.center().y());
    outline.quadTo(box.center().x(), box.bottom() - 0.05 * h, box.left() + 0.06 * w,
                   box.center().y());
    painter.drawPath(outline);
    painter.drawEllipse(box.center(), 0.14 * w, 0.14 * w);
    if (struck) {
        painter.drawLine(QPointF(box.left() + 0.14 * w, box.top() + 0.14 * h),
                         QPointF(box.right() - 0.14 * w, box.bottom() - 0.14 * h));
    }
}

void drawClear(QPainter& painter, const QRectF& box) {
    const QRectF circle = box.adjusted(box.width() * 0.1, box.height() * 0.1, -box.width() * 0.1,
                                       -box.height() * 0.1);
    painter.drawEllipse(circle);
    // The cross is inset from the circle, not the box: the circle spans 0.1 to 0.9, and 0.3 of its
    // 0.8 width puts the cross between 0.34 and 0.66, clear of the ring.
    const QRectF cross = circle.adjusted(circle.width() * 0.3, circle.height() * 0.3,
                                         -circle.width() * 0.3, -circle.height() * 0.3);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
}

void drawPaste(QPainter& painter, const QRectF& box) {
    const double w = box.width();
    const double h = box.height();
    const QRectF board(box.left() + 0.18 * w, box.top() + 0.16 * h, 0.64 * w, 0.74 * h);
    painter.drawRoundedRect(board, 0.08 * w, 0.08 * w);
    // The clip spans 0.08 to 0.24 of the height, so it straddles the board's top edge at 0.16.
    painter.drawRoundedRect(QRectF(box.left() + 0.36 * w, box.top() + 0.08 * h, 0.28 * w, 0.16 * h),
                            0.04 * w, 0.04 * w);
    for (const double y : {0.48, 0.64}) {
        painter.drawLine(QPointF(board.left() + 0.14 * w, box.top() + y * h),
                         QPointF(board.right() - 0.14 * w, box.top() + y * h));
    }
}

void drawCopy(QPainter& painter, const QRectF& box) {
    const double w = box.width();
    const double h = box.height();
    painter.drawRoundedRect(QRectF(box.left() + 0.12 * w, box.top() + 0.12 * h, 0.5 * w, 0.56 * h),
                            0.07 * w, 0.07 * w);
    // The front sheet hides whatever of the back one it covers.
    const QRectF front(box.left() + 0.36 * w, box.top() + 0.32 * h, 0.5 * w, 0.56 * h);
    // Clear mode erases to transparent, which painting with a transparent colour in the normal
    // mode would not do. The restore must come before the front sheet is drawn, or its outline
    // would erase as well.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(front, Qt::transparent);
    painter.restore();
    painter.drawRoundedRect(front, 0.07 * w, 0.07 * w);
}

class LineIconEngine : public QIconEngine {
public:
    LineIconEngine(LineIcon icon, const QColor& colour) : icon_(icon), colour_(colour) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State /*state*/) override {
        QColor colour = colour_;
        if (mode == QIcon::Disabled) {
            // Sets the opacity outright, replacing any alpha the given colour had.
            colour.setAlphaF(0.4F);
        }
        // An area of 30 by 20 gives a square of side 20, starting 5 in from the left.
        const double side = std::min(rect.width(), rect.height());
        const QRectF box(rect.x() + (rect.width() - side) / 2.0,
                         rect.y() + (rect.height() - side) / 2.0, side, side);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Line width grows with the icon, 2 at a side of 24, but stays at least 1 so that small
        // icons do not fade.
        painter->setPen(
            QPen(colour, std::max(1.0, side / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        // There is no default branch, so a new LineIcon value needs its own case here or it paints
        // nothing.
        switch (icon_) {
        case LineIcon::Eye:
            drawEye(*painter, box, false);
            break;
        case LineIcon::EyeStruck:
            drawEye(*painter, box, true);
            break;
        case LineIcon::Clear:
            drawClear(*painter, box);
            break;
        case LineIcon::Paste:
            drawPaste(*painter, box);
            break;
        case LineIcon::Copy:
            drawCopy(*painter, box);
            break;
        }
        painter->restore();
    }

    // QIcon asks for the size in device pixels and sets the pixel ratio itself.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new pixmap has undefined contents, so it must be filled before the strokes go on, or
        // the background would show rubbish.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // QIcon needs a separate engine when a shared icon is about to be changed; icon and colour are
    // all the state there is to copy.
    QIconEngine* clone() const override { return new LineIconEngine(icon_, colour_); }

private:
    LineIcon icon_;
    QColor colour_;
};

} // namespace

QIcon makeLineIcon(LineIcon icon, const QColor& colour) {
    // The QIcon takes ownership of the engine and deletes it.
    return QIcon(new LineIconEngine(icon, colour));
}

} // namespace vextrel
