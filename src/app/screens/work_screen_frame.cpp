/*
 * Holds what a work screen needs around its own content: title bar, password rows, foot buttons,
 * and the rules for starting and closing. A screen adds its bands from top to bottom, then the
 * foot, then the tab chain. admit() decides whether a run may start, and endRun() clears the run's
 * state and takes the wait screen down. mayClose() refuses a close during a cancellable run, and
 * stopAndClose() cancels that run after the user's answer or at the end of a session.
 */
#include "screens/work_screen_frame.h"

#include "screens/password_rows.h"
#include "screens/screen_title_bar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vextrel {

WorkScreenFrame::WorkScreenFrame(QWidget* screen, Common& common, const QString& decryptLabel,
                                 const QString& encryptLabel, int bodyTopMargin,
                                 const std::function<void(Direction)>& onRun,
                                 std::function<void(int status)> exitProcess)
    : screen_(screen), common_(common), titleBar_(new ScreenTitleBar(decryptLabel, encryptLabel)),
      passwordRows_(new PasswordRows), body_(new QVBoxLayout),
      exitProcess_(std::move(exitProcess)) {
    // The handlers keep their own copies of onRun, which is only a reference here, and the
    // connections end with the screen.
    QObject::connect(titleBar_->encryptButton(), &QPushButton::clicked, screen,
                     [onRun] { onRun(Direction::encrypt); });
    QObject::connect(titleBar_->decryptButton(), &QPushButton::clicked, screen,
                     [onRun] { onRun(Direction::decrypt); });

    body_->setContentsMargins(16, bodyTopMargin, 16, 16);
    body_->setSpacing(8);

    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(titleBar_);
    column->addLayout(body_, 1);
}

void WorkScreenFrame::addBand(QWidget* band, int stretch) {
    body_->addWidget(band, stretch);
}

void WorkScreenFrame::addFoot(const QList<QPushButton*>& buttons) {
    footButtons_ = buttons;
    auto* band = new QWidget;
    band->setObjectName(QStringLiteral("credentials"));
    auto* column = new QVBoxLayout(band);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The constructor made the rows without a parent; this layout gives them one, so a screen has
    // to call addFoot() for them to appear.
    column->addWidget(passwordRows_);
    column->addSpacing(4);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    // With the stretch ahead of the loop, three buttons get four equal gaps.
    for (QPushButton* button : buttons) {
        row->addWidget(button);
        row->addStretch(1);
    }
    column->addLayout(row);
    body_->addWidget(band);
}

void WorkScreenFrame::setTabChain(const QList<QWidget*>& middle) const {
    QList<QWidget*> order = {titleBar_->decryptButton(), titleBar_->encryptButton()};
    order += middle;
    order << passwordRows_->passwordEdit() << passwordRows_->passwordEye()
          << passwordRows_->passwordCheckEdit() << passwordRows_->passwordCheckEye();
    for (QPushButton* button : footButtons_) {
        order.append(button);
    }
    // Each call links one neighbouring pair, so the loop starts at 1: 16 widgets take 15 calls.
    for (qsizetype i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

bool WorkScreenFrame::admit(Direction direction, const QString& missingInput,
                            std::string& password) {
    // A start during a run is dropped without a message; the other refusals tell the user why.
    if (isBusy_) {
        return false;
    }
    if (!missingInput.isEmpty()) {
        common_.messageUser(missingInput, screen_);
        return false;
    }
    // The check field plays no part in a decryption.
    const QString refusal = direction == Direction::encrypt
                                ? passwordRows_->encryptionPassword(password)
                                : passwordRows_->decryptionPassword(password);
    if (!refusal.isEmpty()) {
        common_.messageUser(refusal, screen_);
        return false;
    }
    return true;
}

void WorkScreenFrame::endRun() {
    isBusy_ = false;
    cancellable_ = false;
    // The question no longer applies once the run is over.
    if (QDialog* question = closeQuestion_) {
        // Forgotten before done(), which can run the question's handlers at once; they then find
        // no question open.
        closeQuestion_ = nullptr;
        question->done(0);
    }
    common_.disappearWait(screen_);
}

bool WorkScreenFrame::mayClose(bool endingSession) {
    // With no run, or one that can no longer be cancelled, the close goes ahead.
    if (!isBusy_ || !cancellable_) {
        return true;
    }
    if (closing_) {
        return false;
    }
    if (endingSession) {
        // An ending session leaves no time for a question. The close is still refused here, as the
        // run has only been asked to stop.
        stopAndClose();
        return false;
    }
    // Closing again while the question is open does not open a second one.
    if (closeQuestion_ == nullptr) {
        closeQuestion_ = common_.messageUserCloseDuringRun(
            screen_, [this, guard = QPointer<QWidget>(screen_)](bool stop) {
                // The answer may arrive after the screen is gone; members are touched only once
                // the guard has shown it still exists.
                if (guard == nullptr) {
                    return;
                }
                closeQuestion_ = nullptr;
                if (stop) {
                    stopAndClose();
                }
            });
    }
    return false;
}

void WorkScreenFrame::stopAndClose() {
    // Set first, so that a close arriving while the question is dismissed is refused instead of
    // asking again.
    closing_ = true;
    if (QDialog* question = closeQuestion_) {
        closeQuestion_ = nullptr;
        question->done(0);
    }
    common_.cancelWait();
}

} // namespace vextrel
