#include "screens/files/selection_panel.h"

#include "screens/files/file_card.h"
#include "screens/files/file_list.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vextrel {

SelectionPanel::SelectionPanel(QWidget* parent)
    : QWidget(parent),
      clearAll_(makeButton(kClearAllText, Tone::Standard, QStringLiteral("clearAllButton"))),
      stack_(new QStackedWidget), empty_(new QLabel(kEmptyText)), scroll_(new QScrollArea),
      list_(new FileList), column_(nullptr) {
    setObjectName(QStringLiteral("selectionPanel"));

    auto* heading = new QLabel(kHeading);
    heading->setObjectName(QStringLiteral("selectionHeading"));
    QFont bold = heading->font();
    bold.setWeight(QFont::Bold);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    heading->setFont(bold);
    clearAll_->setAutoDefault(false);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(heading);
    header->addStretch(1);
    header->addWidget(clearAll_);

    empty_->setObjectName(QStringLiteral("nothingSelected"));
    empty_->setAlignment(Qt::AlignCenter);

    list_->setAccessibleName(kHeading);
    column_ = new QVBoxLayout(list_);
    column_->setContentsMargins(0, 0, 4, 0);
    column_->setSpacing(6);
    column_->addStretch(1);
    scroll_->setObjectName(QStringLiteral("fileListScroll"));
    scroll_->setAccessibleName(kHeading);
    // Tab goes from card to card, and the list scrolls to the card that has the focus.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidget(list_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list shows the window's surface between the cards.
    scroll_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);

    stack_->addWidget(empty_);
    stack_->addWidget(scroll_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addLayout(header);
    layout->addWidget(stack_, 1);
    showList(false);
}

void SelectionPanel::appendFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        auto* card = new FileCard(path);
        // Before the closing stretch, which keeps a short list at the top.
        column_->insertWidget(static_cast<int>(cards_.size()), card);
        // Tab reaches the cards in list order, right after "Clear All".
        QWidget::setTabOrder(cards_.isEmpty() ? static_cast<QWidget*>(clearAll_) : cards_.last(),
                             card);
        cards_.append(card);
        connect(card, &FileCard::clicked, this, [this, card] {
            const qsizetype index = cards_.indexOf(card);
            if (index >= 0) {
                emit cardClicked(index);
            }
        });
    }
    showList(!cards_.isEmpty());
}

void SelectionPanel::removeFile(qsizetype index) {
    if (index < 0 || index >= cards_.size()) {
        return;
    }
    FileCard* card = cards_.takeAt(index);
    // A keyboard user goes on from the card that took the place of the removed one.
    if (card->hasFocus()) {
        if (index < cards_.size()) {
            cards_.at(index)->setFocus(Qt::OtherFocusReason);
        } else if (!cards_.isEmpty()) {
            cards_.last()->setFocus(Qt::OtherFocusReason);
        } else {
            clearAll_->setFocus(Qt::OtherFocusReason);
        }
    }
    column_->removeWidget(card);
    // The card may be the sender of the click being handled.
    card->hide();
    card->deleteLater();
    showList(!cards_.isEmpty());
}

void SelectionPanel::clearFiles() {
    for (FileCard* card : std::as_const(cards_)) {
        column_->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    cards_.clear();
    showList(false);
}

void SelectionPanel::showList(bool hasFiles) {
    stack_->setCurrentWidget(hasFiles ? static_cast<QWidget*>(scroll_) : empty_);
    list_->describe(cards_);
}

} // namespace vextrel
