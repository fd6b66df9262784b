/*
 * Takes drags that carry at least one local file and turns them into the signals dragEntered,
 * dragLeft and filesDropped. localPaths is the one test of what a drag holds, used both on
 * entering and on dropping. dragInside_ remembers an accepted entry, so that a leave is reported
 * only after an enter. The highlight is kept apart from this: the drag handlers do not touch it,
 * and it changes only through setHighlighted.
 */
#include "screens/files/drop_zone.h"

#include "widgets/theme.h"

#include "screens/files/file_icons.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include <algorithm>

namespace vextrel {

namespace {

constexpr QRgb kLightBlue = 0xFFB3E5FC;
constexpr QRgb kLightGrey = 0xFFEEEEEE;
constexpr QRgb kBorderGrey = 0xFF9E9E9E;
constexpr int kCornerRadius = 12;
constexpr int kIconSide = 72;
constexpr int kPadding = 12;
constexpr int kIconGap = 8;

} // namespace

DropZone::DropZone(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dropZone"));
    setAccessibleName(kDropText);
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void DropZone::setHighlighted(bool highlighted) {
    // An unchanged state needs no repaint.
    if (highlighted == highlighted_) {
        return;
    }
    highlighted_ = highlighted;
    update();
}

QFont DropZone::textFont() const {
    QFont font = this->font();
    font.setPixelSize(kLargeTextPixelSize);
    font.setWeight(QFont::Bold);
    return font;
}

QSize DropZone::sizeHint() const {
    return {220, 200};
}

// Room for two words in one row beside the padding, and for half the full icon height plus one row
// of text. The icon shrinks to match when the zone is painted.
QSize DropZone::minimumSizeHint() const {
    const QFontMetrics metrics(textFont());
    return {metrics.horizontalAdvance(QStringLiteral("Drop Files")) + 2 * kPadding,
            kIconSide / 2 + metrics.height() + 2 * kPadding};
}

QStringList DropZone::localPaths(const QMimeData* data) {
    QStringList paths;
    // Also covers a null pointer, so callers may pass on whatever the event gives them.
    if (data == nullptr || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        // Only a file on this machine has a full path the batch can open.
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        if (!path.isEmpty()) {
            paths.append(path);
        }
    }
    return paths;
}

void DropZone::dragEnterEvent(QDragEnterEvent* event) {
    // One usable file is enough to accept a mixed drag; the items that are not local are left out
    // again on the drop.
    if (localPaths(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    dragInside_ = true;
    emit dragEntered();
}

void DropZone::dragMoveEvent(QDragMoveEvent* event) {
    event->acceptProposedAction();
}

void DropZone::dragLeaveEvent(QDragLeaveEvent* event) {
    event->accept();
    // A drag refused on entering never set the flag, so its leave stays silent.
    if (dragInside_) {
        dragInside_ = false;
        emit dragLeft();
    }
}

void DropZone::dropEvent(QDropEvent* event) {
    const QStringList paths = localPaths(event->mimeData());
    event->acceptProposedAction();
    // A drop ends the drag: the leave comes first, so the highlight is off when the files are
    // looked at (and while any message about them is up).
    dragInside_ = false;
    emit dragLeft();
    // The leave above is reported even when the drop holds no local path, but an empty list is not
    // sent.
    if (!paths.isEmpty()) {
        emit filesDropped(paths);
    }
}

void DropZone::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half of the 2 pixel pen falls outside the frame, so the inset of 1 keeps the border within
    // the widget.
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(QColor::fromRgb(kBorderGrey), 2));
    painter.setBrush(QColor::fromRgb(highlighted_ ? kLightBlue : kLightGrey));
    painter.drawRoundedRect(frame, kCornerRadius, kCornerRadius);

    // The icon above the text, the two together in the middle; both shrink in a small zone.
    const QRect inner = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
    painter.setFont(textFont());
    // Measured with the same width and flags as the drawing below, so the wrapped text fills
    // exactly the height reserved for it.
    const QRect textBounds =
        painter.fontMetrics().boundingRect(inner, Qt::AlignHCenter | Qt::TextWordWrap, kDropText);
    // The icon gets what the text and gap leave over. With an inner height of 176 and text 30
    // high, 138 is left and the icon stays at 72; with an inner height of 80, it shrinks to 42.
    // The lower bound of 0 covers text taller than the zone.
    const int iconSide = std::clamp(inner.height() - textBounds.height() - kIconGap, 0, kIconSide);
    const int top = inner.top() + (inner.height() - iconSide - kIconGap - textBounds.height()) / 2;
    const QColor drawing = QColor::fromRgb(kSecondaryGrey);
    // Under 16 pixels the icon is left out, though its space still counts in the text's position.
    if (iconSide >= 16) {
        drawBoxIcon(painter, QRectF(inner.center().x() - iconSide / 2.0, top, iconSide, iconSide),
                    drawing);
    }
    painter.setPen(drawing);
    painter.drawText(
        QRect(inner.left(), top + iconSide + kIconGap, inner.width(), textBounds.height()),
        Qt::AlignHCenter | Qt::TextWordWrap, kDropText);
}

} // namespace vextrel
