/*
 * Drives the launch notice and the decryption caution by mouse and keyboard, then the launcher
 * that decides whether the notice appears at all. Buttons are looked up by object name in
 * whichever dialog is on top, and answers come back through callbacks that the tests wait for. The
 * launcher tests also share the launchNoticeShown flag, which outlives a single test, and record
 * process exits instead of performing them.
 */
#include "app_test_support.h"
#include "shell/platform_seams.h"

#include <QLabel>
#include <QScrollArea>
#include <QShortcut>

#include <functional>
#include <optional>

namespace vextrel::test {
namespace {

class LaunchNotice : public WindowTest {
protected:
    // Searches the dialog that is on top at the moment of the call. Null means either that no
    // dialog is open or that it has no button of that name, so tests that read the button check it
    // first.
    QPushButton* button(const char* name) const {
        return topDialog() != nullptr
                   ? topDialog()->findChild<QPushButton*>(QString::fromLatin1(name))
                   : nullptr;
    }
};

TEST_F(LaunchNotice, NoWayAtTheLeftOkAgreedAtTheRight) {
    common_.messageUserLaunch(screen(), {});
    QPushButton* exit = button("exitButton");
    QPushButton* agree = button("agreeButton");
    ASSERT_NE(exit, nullptr);
    ASSERT_NE(agree, nullptr);
    EXPECT_EQ(exit->text(), QStringLiteral("No way, exit app"));
    EXPECT_EQ(agree->text(), QStringLiteral("OK, agreed"));
    // A widget's position is relative to its parent, so both edges are mapped into window
    // coordinates before they are compared. Exit's right edge must lie left of agree's left edge,
    // which also rules out any overlap.
    const int exitRight = exit->mapTo(window_.get(), QPoint(exit->width(), 0)).x();
    const int agreeLeft = agree->mapTo(window_.get(), QPoint()).x();
    EXPECT_LT(exitRight, agreeLeft);
    // Each sits at its end of the row, not side by side in the middle.
    auto* panel = topDialog()->panel();
    // With a panel 400 wide, exit must start before x = 100 and agree must end beyond x = 300.
    EXPECT_LT(exit->mapTo(panel, QPoint()).x(), panel->width() / 4);
    EXPECT_GT(agree->mapTo(panel, QPoint(agree->width(), 0)).x(), panel->width() * 3 / 4);

    auto* text = topDialog()->findChild<QLabel*>(QStringLiteral("launchText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("  Always check you can decrypt what you encrypt.\n\nBe "
                                           "sure to read the full 'About' section before you "
                                           "proceed to use the app, should you decide to do so."));
}

// The button is given by object name, not by its label. The same string becomes the test's name
// suffix, so it must be unique among the cases and hold just letters, digits or underscores.
struct AnswerCase {
    const char* button;
    bool answer;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.button;
}

class LaunchAnswer : public LaunchNotice, public testing::WithParamInterface<AnswerCase> {};

TEST_P(LaunchAnswer, EachButtonGivesItsAnswer) {
    // The optional keeps "not answered yet" apart from false, which is the answer expected from
    // exitButton.
    std::optional<bool> answer;
    common_.messageUserLaunch(screen(), [&](bool agreed) { answer = agreed; });
    click(button(GetParam().button));
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, GetParam().answer);
    settle();
    EXPECT_EQ(topDialog(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Buttons, LaunchAnswer,
                         testing::Values(AnswerCase{"exitButton", false},
                                         AnswerCase{"agreeButton", true}),
                         [](const testing::TestParamInfo<AnswerCase>& p) {
                             return std::string(p.param.button);
                         });

TEST_F(LaunchNotice, NothingButItsButtonsClosesItAndTheScreenTakesNoInput) {
    bool answered = false;
    int shortcutFired = 0;
    // The shortcut belongs to the screen beneath the notice, so its counter shows whether keys
    // still reach that screen.
    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+K")), screen());
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++shortcutFired; });
    int pressed = 0;
    QObject::connect(find<QPushButton>(QStringLiteral("pressButton")), &QPushButton::clicked,
                     [&] { ++pressed; });

    OverlayDialog* dialog = qobject_cast<OverlayDialog*>(
        common_.messageUserLaunch(screen(), [&](bool) { answered = true; }));
    ASSERT_NE(dialog, nullptr);
    // Three ways to dismiss a dialog without its buttons are tried in turn: Escape, a click near
    // its top-left corner, and close(). The settle() after them gives a delayed close or answer
    // time to show before the checks.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    dialog->close();
    settle();
    EXPECT_FALSE(answered);
    EXPECT_EQ(topDialog(), dialog);

    // Now the screen underneath is addressed directly: typing into its field, clicking its button
    // and pressing its shortcut must all have no effect.
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("field")), QStringLiteral("typed"));
    click(find<QPushButton>(QStringLiteral("pressButton")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("field"))->text().isEmpty());
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(shortcutFired, 0);
}

TEST_F(LaunchNotice, OpensOnOkAgreedTabStaysInsideAndFocusReturnsAfterwards) {
    auto* field = find<QLineEdit>(QStringLiteral("field"));
    field->setFocus();
    // The field must really hold the focus before the notice opens, because the last check expects
    // the focus to come back to it.
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));

    common_.messageUserLaunch(screen(), {});
    OverlayDialog* dialog = topDialog();
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(button("agreeButton")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(button("exitButton")));
    // Six Tabs are more than the two buttons tested here, so the focus has to wrap round within
    // the dialog instead of moving on to the screen.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(dialog->isAncestorOf(QApplication::focusWidget())) << "after " << i + 1;
    }
    click(button("agreeButton"));
    settle();
    EXPECT_TRUE(waitUntil([&] { return field->hasFocus(); }));
}

// The keyboard starts on the button that goes on, so Enter (or keypad Enter) answers it: "OK,
// agreed" in the launch notice, "Understood" in the caution.
struct EnterCase {
    const char* name;
    // Gives both dialogs one signature, so a single test body can open either and wait for a bool.
    std::function<QDialog*(const Common&, QWidget*, std::function<void(bool)>)> open;
    const char* focused;
    Qt::Key key;
};

void PrintTo(const EnterCase& c, std::ostream* out) {
    *out << c.name;
}

const EnterCase kEnterCases[] = {
    {"launchNoticeReturn",
     [](const Common& c, QWidget* w, std::function<void(bool)> answer) {
         return c.messageUserLaunch(w, std::move(answer));
     },
     "agreeButton", Qt::Key_Return},
    {"launchNoticeEnter",
     [](const Common& c, QWidget* w, std::function<void(bool)> answer) {
         return c.messageUserLaunch(w, std::move(answer));
     },
     "agreeButton", Qt::Key_Enter},
    {"cautionReturn",
     [](const Common& c, QWidget* w, std::function<void(bool)> answer) {
         // The caution's callback takes no argument, so this turns its closing into answer(true).
         // The function is captured by copy because the dialog calls it after this lambda has
         // returned.
         return c.messageUserTextDecryptFail(w, [answer] { answer(true); });
     },
     "understoodButton", Qt::Key_Return},
};

class EnterAnswers : public LaunchNotice, public testing::WithParamInterface<EnterCase> {};

TEST_P(EnterAnswers, TheKeyboardStartsOnTheButtonThatGoesOn) {
    std::optional<bool> answer;
    GetParam().open(common_, screen(), [&](bool agreed) { answer = agreed; });
    // The focus is checked straight after opening, before any key is sent. Otherwise the key could
    // go to another widget and the failure would look like a missing answer.
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(button(GetParam().focused)));
    QTest::keyClick(QApplication::focusWidget(), GetParam().key);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, EnterAnswers, testing::ValuesIn(kEnterCases),
                         [](const testing::TestParamInfo<EnterCase>& p) {
                             return std::string(p.param.name);
                         });

TEST_F(LaunchNotice, CautionClosesOnlyByUnderstood) {
    int closed = 0;
    OverlayDialog* dialog = qobject_cast<OverlayDialog*>(
        common_.messageUserTextDecryptFail(screen(), [&] { ++closed; }));
    ASSERT_NE(dialog, nullptr);
    // Escape and the corner click come first and must leave the count at 0, so the later 1 can be
    // put down to the button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    settle();
    EXPECT_EQ(closed, 0);
    auto* text = dialog->findChild<QLabel*>(QStringLiteral("cautionText"));
    ASSERT_NE(text, nullptr);
    // Just the opening of the text is compared, so the wording after "Either" can change without
    // failing here.
    EXPECT_TRUE(text->text().startsWith(
        QStringLiteral("Caution: There is some kind of an issue with this decryption.  Either")));
    click(button("understoodButton"));
    EXPECT_TRUE(waitUntil([&] { return closed == 1; }));
}

class Launcher : public LaunchNotice {
protected:
    void SetUp() override {
        LaunchNotice::SetUp();
        // A flag left true by an earlier test would keep the notice from appearing, so it is
        // cleared for each test.
        launchNoticeShown = false;
        // Stands in for ending the process, so declining the notice adds a status to exits_ and
        // the test run goes on.
        seams_.exitProcess = [this](int status) { exits_.push_back(status); };
    }

    PlatformSeams seams_;
    std::vector<int> exits_;
};

TEST_F(Launcher, SetsTheFlagAtOnceAndShowsTheNoticeOnce) {
    launcher(screen(), common_, seams_);
    EXPECT_TRUE(launchNoticeShown);
    EXPECT_EQ(topDialog(), nullptr) << "the notice waits for the screen to settle";
    // The second call comes while the first notice is still pending, so no open dialog can hold it
    // back. The flag, already set by the first call, has to do that.
    launcher(screen(), common_, seams_);
    ASSERT_TRUE(waitUntil([&] { return topDialog() != nullptr; }));
    // Leaves time for a second notice to appear late. The count then covers the whole window, not
    // just the top dialog.
    QTest::qWait(300);
    EXPECT_EQ(window_->findChildren<OverlayDialog*>().size(), 1);
}

struct LauncherCase {
    const char* button;
    // Every status expected, in order: {0} is one exit with status 0, and an empty list means that
    // the process was never asked to end.
    std::vector<int> exits;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const LauncherCase& c, std::ostream* out) {
    *out << c.button;
}

class LauncherAnswer : public Launcher, public testing::WithParamInterface<LauncherCase> {};

TEST_P(LauncherAnswer, DecliningEndsTheProcessWithStatusZero) {
    launcher(screen(), common_, seams_);
    ASSERT_TRUE(waitUntil([&] { return topDialog() != nullptr; }));
    click(button(GetParam().button));
    settle();
    // Comparing the whole list also catches a repeated exit, which would give {0, 0} instead of
    // {0}.
    EXPECT_EQ(exits_, GetParam().exits);
}

INSTANTIATE_TEST_SUITE_P(Answers, LauncherAnswer,
                         testing::Values(LauncherCase{"exitButton", {0}},
                                         LauncherCase{"agreeButton", {}}),
                         [](const testing::TestParamInfo<LauncherCase>& p) {
                             return std::string(p.param.button);
                         });

TEST_F(Launcher, ADroppedScreenShowsNothing) {
    launcher(screen(), common_, seams_);
    // The screen is replaced while its notice is still pending. The notice must go with it and not
    // open over the new screen, and the wait below gives a late one time to show.
    window_->showScreen(makeTestScreen());
    settle();
    QTest::qWait(400);
    EXPECT_EQ(topDialog(), nullptr);
    // The flag stays set even though no notice was seen.
    EXPECT_TRUE(launchNoticeShown);
}

} // namespace
} // namespace vextrel::test
