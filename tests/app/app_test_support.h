#pragma once

#include "dialogs/common.h"
#include "dialogs/overlay_dialog.h"
#include "shell/launcher.h"
#include "shell/my_app.h"
#include "widgets/line_edit_accessible.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// Readable failure messages for Qt strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace vextrel::test {

// A minute, so that a state that comes late on a busy machine still comes in time; a wrong
// state fails its own check at once, and a dialog that never opens fails the test instead of
// hanging it. No test waits for a condition to stay false, so the length costs nothing when
// things go right.
inline constexpr int kWaitMilliseconds = 60'000;

inline bool waitUntil(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, kWaitMilliseconds);
}

// Lets deleteLater() and other posted work of closed dialogs run.
inline void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

inline void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton);
}

// Hands a control's press straight to whatever listens to it. Behind an open dialog every
// control is disabled and takes no click; this shows what a screen itself does with a press
// that got there all the same.
inline void pressFromCode(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    // A click on a switch tells its listeners that it flipped, then that it was clicked.
    if (button->isCheckable()) {
        emit button->toggled(!button->isChecked());
    }
    emit button->clicked(button->isChecked());
}

// The text of the message dialog on top of `window`, or a marker when there is none.
inline QString shownMessage(QWidget* window) {
    OverlayDialog* dialog = OverlayDialog::topOverlay(window);
    auto* label =
        dialog != nullptr ? dialog->findChild<QLabel*>(QStringLiteral("messageText")) : nullptr;
    return label != nullptr ? label->text() : QStringLiteral("<no message>");
}

inline QString topDialogName(QWidget* window) {
    OverlayDialog* dialog = OverlayDialog::topOverlay(window);
    return dialog != nullptr ? dialog->objectName() : QString();
}

// Closes whatever dialog is on top of `window` with its first button.
inline void closeTopDialog(QWidget* window) {
    OverlayDialog* dialog = OverlayDialog::topOverlay(window);
    ASSERT_NE(dialog, nullptr);
    const auto buttons = dialog->findChildren<QPushButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    click(buttons.first());
    settle();
}

// Waits until a work screen has finished its run.
template <typename Screen>
void waitForIdle(const Screen* screen) {
    ASSERT_TRUE(waitUntil([screen] { return !screen->isBusy(); }));
    settle();
}

// A stand-in work screen: a text field to type into and a button to press, so a test can see
// whether input reaches the screen underneath a dialog.
inline QWidget* makeTestScreen() {
    auto* screen = new QWidget;
    screen->setObjectName(QStringLiteral("testScreen"));
    auto* layout = new QVBoxLayout(screen);
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("field"));
    // As the product's fields: an assistive technology cannot write into it behind a dialog.
    guardAssistiveEdits(field);
    auto* button = new QPushButton(QStringLiteral("Press"));
    button->setObjectName(QStringLiteral("pressButton"));
    layout->addWidget(field);
    layout->addWidget(button);
    return screen;
}

// A shown 600 by 600 window with a test screen in it, and fresh process-wide flags.
class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        Common::waitShowing = false;
        launchNoticeShown = true;
        window_ = std::make_unique<MyApp>(makeTestScreen);
        window_->resize(600, 600);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    void TearDown() override {
        window_.reset();
        settle();
        Common::waitShowing = false;
        launchNoticeShown = false;
    }

    QWidget* screen() const { return window_->currentScreen(); }
    OverlayDialog* topDialog() const { return OverlayDialog::topOverlay(window_.get()); }

    template <typename T>
    T* find(const QString& name) const {
        return window_->findChild<T*>(name);
    }

    const Common common_;
    std::unique_ptr<MyApp> window_;
};

} // namespace vextrel::test
