/*
 * Builds a clickable card from two text blocks and two small drawings, and paints the card's
 * background by its hover, press and focus state. The constructor derives both texts from the
 * path, while path_ keeps the original string. The Drawing children hold no state of the card: the
 * remove mark asks its parent for hover and focus each time it is painted. The card therefore has
 * to repaint whenever one of these changes.
 */
#include "screens/files/file_card.h"

#include "screens/files/file_icons.h"
#include "screens/files/paths.h"
#include "widgets/text_block.h"
#include "widgets/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vextrel {

namespace {

constexpr int kIconSide = 24;
constexpr int kMarkSide = 16;
constexpr QRgb kBorder = 0xFFD6D0E2;

// Paints one of the card's drawings in a box of fixed size.
class Drawing : public QWidget {
public:
    enum class Kind { Document, RemoveMark };

    Drawing(Kind kind, int side, QWidget* parent) : QWidget(parent), kind_(kind) {
        setFixedSize(side, side);
        // Lets hover and clicks pass through to the card, so the drawings are part of its
        // pressable surface.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        // The parent is read at paint time and cast to nothing narrower than QWidget, so the mark
        // needs only the hover and focus that any widget has.
        const QWidget* card = parentWidget();
        if (kind_ == Kind::Document) {
            drawDocumentIcon(painter, rect(), QColor::fromRgb(kSeedColour));
        } else {
            const bool active = card != nullptr && (card->underMouse() || card->hasFocus());
            drawRemoveMark(painter, rect(),
                           active ? QColor::fromRgb(kFailureRed) : QColor::fromRgb(kSecondaryGrey));
        }
    }

private:
    Kind kind_;
};

} // namespace

FileCard::FileCard(const QString& path, QWidget* parent)
    : QAbstractButton(parent), path_(path), title_(new TextBlock(fileNameOf(path))),
      shownPath_(new TextBlock(normalisedPath(path))) {
    setObjectName(QStringLiteral("fileCard"));
    setAccessibleName(title_->text());
    // A first description for a card on its own; FileList::describe replaces it with one that also
    // gives the card's place.
    setAccessibleDescription(shownPath_->text() + QStringLiteral(". ") + kRemoveHint);
    setToolTip(QStringLiteral("Click to remove this file from the list"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Tells layouts that the card's height depends on its width. The flag has to be set on the
    // policy before the policy is handed to the widget.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    title_->setObjectName(QStringLiteral("cardTitle"));
    QFont titleFont = title_->font();
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);

    shownPath_->setObjectName(QStringLiteral("cardPath"));
    shownPath_->setColour(QColor::fromRgb(kSecondaryGrey));
    QFont pathFont = shownPath_->font();
    // Relative to the inherited size, so the path stays smaller than the title at any base font:
    // 10 points become 9.
    pathFont.setPointSizeF(pathFont.pointSizeF() * 0.9);
    shownPath_->setFont(pathFont);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    texts->addWidget(title_);
    texts->addWidget(shownPath_);

    // Installing the row on the card makes the card the parent of the text blocks, which were
    // created without one, and so their owner.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    row->addWidget(new Drawing(Drawing::Kind::Document, kIconSide, this), 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    row->addWidget(new Drawing(Drawing::Kind::RemoveMark, kMarkSide, this), 0, Qt::AlignVCenter);
}

QString FileCard::title() const {
    return title_->text();
}

QString FileCard::shownPath() const {
    return shownPath_->text();
}

bool FileCard::event(QEvent* event) {
    // The remove mark follows the hover.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        update();
    }
    return QAbstractButton::event(event);
}

void FileCard::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool active = underMouse() || isDown();
    QColor fill = Qt::white;
    // Pressed is tested first because active is true for a pressed card as well; the other order
    // would hide the stronger tint.
    if (isDown()) {
        fill = seedTint(0.45, 0.88);
    } else if (active) {
        fill = seedTint(0.45, 0.95);
    }
    // Focus changes both the colour and the width of the border, independently of the fill, so a
    // card can show focus and hover together.
    painter.setPen(QPen(hasFocus() ? QColor::fromRgb(kFocusRingOnLight) : QColor::fromRgb(kBorder),
                        hasFocus() ? kFocusRingWidth : 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), kCardCornerRadius,
                            kCardCornerRadius);
}

} // namespace vextrel
