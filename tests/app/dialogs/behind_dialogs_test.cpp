// Nothing behind an open dialog can be reached: not by the mouse or the keyboard, and not by an
// assistive technology, which presses, focuses and writes into controls through their
// accessible interfaces without any input event. Everything comes back as it was when the
// dialog closes.

#include "app_test_support.h"

#include <QAccessible>
#include <QAccessibleActionInterface>

#include <functional>

namespace vextrel::test {
namespace {

// Every change of a field's text an assistive technology can ask for: set, insert, delete,
// paste (an insertion of the clipboard's text) and cut (a deletion once the text is copied).
struct AssistiveEdit {
    const char* name;
    std::function<void(QAccessibleInterface*)> apply;
};

const AssistiveEdit kAssistiveEdits[] = {
    {"set", [](QAccessibleInterface* a) { a->setText(QAccessible::Value, QStringLiteral("set")); }},
    {"replace",
     [](QAccessibleInterface* a) {
         a->editableTextInterface()->replaceText(0, a->textInterface()->characterCount(),
                                                 QStringLiteral("replaced"));
     }},
    {"insert",
     [](QAccessibleInterface* a) {
         a->editableTextInterface()->insertText(0, QStringLiteral("pasted "));
     }},
    {"delete", [](QAccessibleInterface* a) { a->editableTextInterface()->deleteText(0, 2); }},
};

QAccessibleActionInterface* actionsOf(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible != nullptr ? accessible->actionInterface() : nullptr;
}

bool accessiblyDisabled(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible != nullptr && accessible->state().disabled;
}

class BehindDialogs : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        field_ = find<QLineEdit>(QStringLiteral("field"));
        press_ = find<QPushButton>(QStringLiteral("pressButton"));
        ASSERT_NE(field_, nullptr);
        ASSERT_NE(press_, nullptr);
        field_->setText(QStringLiteral("typed"));
        QObject::connect(press_, &QPushButton::clicked, [this] { ++presses_; });
        field_->setFocus();
        ASSERT_TRUE(waitUntil([this] { return field_->hasFocus(); }));
    }

    // An assistive technology's press on the screen's button and its move of the focus to the
    // screen's field, as it would make them while a dialog is open.
    void expectUnreachable() {
        EXPECT_FALSE(screen()->isEnabled());
        EXPECT_TRUE(accessiblyDisabled(press_));
        EXPECT_TRUE(accessiblyDisabled(field_));
        QAccessibleActionInterface* pressActions = actionsOf(press_);
        ASSERT_NE(pressActions, nullptr);
        pressActions->doAction(QAccessibleActionInterface::pressAction());
        QAccessibleActionInterface* fieldActions = actionsOf(field_);
        ASSERT_NE(fieldActions, nullptr);
        fieldActions->doAction(QAccessibleActionInterface::setFocusAction());
        // A press that was taken would hold the button down at once, before its click.
        EXPECT_FALSE(press_->isDown());
        EXPECT_FALSE(field_->hasFocus());
        settle();
        EXPECT_EQ(presses_, 0);

        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(field_);
        ASSERT_NE(field->editableTextInterface(), nullptr);
        EXPECT_TRUE(field->state().readOnly);
        for (const AssistiveEdit& edit : kAssistiveEdits) {
            edit.apply(field);
            EXPECT_EQ(field_->text(), QStringLiteral("typed")) << edit.name;
        }
    }

    // Back as before: the keyboard where it was, and a press goes through.
    void expectReachableAgain() {
        EXPECT_TRUE(screen()->isEnabled());
        EXPECT_FALSE(accessiblyDisabled(press_));
        EXPECT_TRUE(waitUntil([this] { return field_->hasFocus(); }));
        actionsOf(press_)->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(waitUntil([this] { return presses_ == 1; }));

        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(field_);
        EXPECT_FALSE(field->state().readOnly);
        field->editableTextInterface()->insertText(5, QStringLiteral(" again"));
        EXPECT_EQ(field_->text(), QStringLiteral("typed again"));
    }

    QLineEdit* field_ = nullptr;
    QPushButton* press_ = nullptr;
    int presses_ = 0;
};

struct DialogCase {
    const char* name;
    std::function<void(const Common&, QWidget* context)> open;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DialogCase& c, std::ostream* out) {
    *out << c.name;
}

const DialogCase kDialogs[] = {
    {"launchNotice", [](const Common& c, QWidget* w) { c.messageUserLaunch(w, {}); }},
    {"message", [](const Common& c, QWidget* w) { c.messageUser(QStringLiteral("hello"), w); }},
    {"about", [](const Common& c, QWidget* w) { c.messageUser(QStringLiteral("about"), w); }},
    {"caution", [](const Common& c, QWidget* w) { c.messageUserTextDecryptFail(w, {}); }},
    {"report",
     [](const Common& c, QWidget* w) {
         c.messageUserResult({QStringLiteral("Success: a"), QStringLiteral("*b failed")},
                             QStringLiteral("enc"), w);
     }},
    {"wait", [](const Common& c, QWidget* w) { c.showWait(w, QStringLiteral("enc"), [] {}); }},
};

class EachDialog : public BehindDialogs, public testing::WithParamInterface<DialogCase> {};

TEST_P(EachDialog, KeepsEverythingBehindItOutOfReachUntilItCloses) {
    GetParam().open(common_, screen());
    OverlayDialog* dialog = topDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isEnabled());
    EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget()));
    expectUnreachable();

    if (dialog->objectName() == QLatin1String("waitDialog")) {
        common_.disappearWait(screen());
        settle();
    } else {
        closeTopDialog(window_.get());
    }
    ASSERT_EQ(topDialog(), nullptr);
    expectReachableAgain();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, EachDialog, testing::ValuesIn(kDialogs),
                         [](const testing::TestParamInfo<DialogCase>& p) {
                             return std::string(p.param.name);
                         });

// A message over the wait screen (files dropped during a run): the wait screen is behind it
// too, and it may close first, when the run ends; the screen stays out of reach until the
// message is gone as well.
TEST_F(BehindDialogs, AStackOfDialogsOnlyTheTopOneIsReachableWhicheverClosesFirst) {
    common_.showWait(screen(), QStringLiteral("enc"), [] {});
    OverlayDialog* wait = topDialog();
    ASSERT_NE(wait, nullptr);
    common_.messageUser(QStringLiteral("Duplicate files were not added:"), screen());
    OverlayDialog* message = topDialog();
    ASSERT_NE(message, wait);
    EXPECT_FALSE(wait->isEnabled());
    auto* cancel = wait->findChild<QPushButton*>(QStringLiteral("waitCancelButton"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(accessiblyDisabled(cancel));
    EXPECT_TRUE(message->isEnabled());
    expectUnreachable();

    common_.disappearWait(screen());
    settle();
    ASSERT_EQ(topDialog(), message);
    EXPECT_TRUE(message->isEnabled());
    expectUnreachable();

    closeTopDialog(window_.get());
    ASSERT_EQ(topDialog(), nullptr);
    expectReachableAgain();
}

TEST_F(BehindDialogs, TheKeyboardGoesBackIntoTheDialogUnderneathWhenTheTopOneCloses) {
    common_.messageUserLaunch(screen(), {});
    OverlayDialog* notice = topDialog();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* inNotice = QApplication::focusWidget();
    ASSERT_TRUE(notice->isAncestorOf(inNotice));
    common_.messageUser(QStringLiteral("on top"), screen());
    EXPECT_FALSE(notice->isEnabled());
    closeTopDialog(window_.get());
    ASSERT_EQ(topDialog(), notice);
    EXPECT_TRUE(notice->isEnabled());
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == inNotice; }));
}

TEST_F(BehindDialogs, WhatWasDisabledBeforeStaysDisabledAfterwards) {
    press_->setEnabled(false);
    common_.messageUser(QStringLiteral("hello"), screen());
    closeTopDialog(window_.get());
    EXPECT_TRUE(screen()->isEnabled());
    EXPECT_FALSE(press_->isEnabled());
    EXPECT_TRUE(field_->isEnabled());

    screen()->setEnabled(false);
    common_.messageUser(QStringLiteral("hello"), screen());
    closeTopDialog(window_.get());
    EXPECT_FALSE(screen()->isEnabled());
}

TEST_F(BehindDialogs, AScreenThatComesWhileADialogIsOpenIsBehindItToo) {
    common_.messageUser(QStringLiteral("hello"), screen());
    window_->showScreen(makeTestScreen());
    settle();
    EXPECT_FALSE(screen()->isEnabled());
    closeTopDialog(window_.get());
    EXPECT_TRUE(screen()->isEnabled());
}

} // namespace
} // namespace vextrel::test
