// The password strength estimate under the password rows of both work screens: what it shows
// as a password is typed, what a screen reader reads, and that it never stands in a run's way.
#include "app_test_support.h"
#include "screens/engine_run.h"
#include "screens/files/ui_files_mode.h"
#include "screens/home_screen.h"
#include "screens/text/ui_page_text_mode.h"
#include "shell/launcher.h"
#include "shell/my_app.h"
#include "widgets/strength_meter.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vextrel::test {
namespace {

// The first half of each test parameter: makeScreen() reads it at run time, so one test body can
// cover both work screens.
enum class ScreenKind { text, files };

// Every run is counted and answered at once with a canned result.
struct RunCounter {
    // Atomic, because the engine entry that adds to it may run on a worker thread while the test
    // reads it.
    std::atomic<int> runs = 0;
};

// Both engine entries capture the counter as a shared pointer by value, so a run that outlasts the
// screen still has a live counter to add to. The caller gets a bare pointer to a new widget
// without a parent.
QWidget* makeScreen(ScreenKind kind, const std::shared_ptr<RunCounter>& counter) {
    PlatformSeams seams;
    // Replaces the exit with nothing, so that no screen can end the test process.
    seams.exitProcess = [](int) {};
    if (kind == ScreenKind::text) {
        TextScreenOptions options;
        options.seams = seams;
        options.engineEntry = [counter](const TextEngine&, TextArguments&, Direction) {
            ++counter->runs;
            // The same two entries answer both directions: an encryption shows the second one, and
            // a decryption needs "success" in front of it to do the same.
            return TextResult{"success", "ciphertext"};
        };
        return new UIPageTextMode(options);
    }
    FilesScreenOptions options;
    options.seams = seams;
    options.batchEntry = [counter](const FileEngine&, FileBatchArguments&) {
        ++counter->runs;
        return std::vector<std::string>{"Success: done."};
    };
    return new UIFilesMode(options);
}

// Types `text` into `edit` one character at a time: ASCII as key presses, anything else as an
// input method commits it, the way such characters reach a field.
void typeInto(QWidget* edit, const QString& text) {
    // Walks UTF-16 units, not characters. For an emoji at index 3, mid(3, 2) takes both
    // surrogates, `i` moves to 4 and the loop steps to 5; without that extra step the low
    // surrogate would be sent again on its own.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            QTest::keyClick(edit, c.toLatin1());
            continue;
        }
        const qsizetype length = c.isHighSurrogate() ? 2 : 1;
        QInputMethodEvent commit;
        commit.setCommitString(text.mid(i, length));
        // sendEvent() delivers before it returns, so the event may live on the stack.
        QCoreApplication::sendEvent(edit, &commit);
        i += length - 1;
    }
}

// One password and what the meter must make of it. Without a band the test stops before it reads
// summaryStart, which is why the blank case leaves that empty.
struct MeterCase {
    const char* name;
    QString password;
    std::optional<StrengthBand> band; // nothing: the meter is hidden
    const char* summaryStart;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const MeterCase& c, std::ostream* out) {
    *out << c.name;
}

class PasswordStrengthMeter : public testing::TestWithParam<std::tuple<ScreenKind, MeterCase>> {
protected:
    void SetUp() override {
        Common::waitShowing = false;
        // Set before the window is built: with the flag false the launch notice would open over
        // the screen and take the keyboard.
        launchNoticeShown = true;
        const ScreenKind kind = std::get<0>(GetParam());
        window_ = std::make_unique<MyApp>([this, kind] { return makeScreen(kind, counter_); },
                                          makeWorkScreenSwitches());
        window_->resize(600, 600);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    void TearDown() override {
        // The window goes first, then the pool is waited for, so no worker is still running when
        // the next test starts; settle() then handles the events that are left. The two globals
        // are put back last, for that next test.
        window_.reset();
        engineThreadPool()->waitForDone();
        settle();
        Common::waitShowing = false;
        launchNoticeShown = false;
    }

    template <typename T>
    T* find(const char* name) const {
        // Gives null when the current screen has no child of this type and name. Hidden children
        // are found too, so meter() works while nothing is shown.
        return window_->currentScreen()->findChild<T*>(QString::fromLatin1(name));
    }
    QLineEdit* passwordEdit() const { return find<QLineEdit>("passwordField"); }
    QLineEdit* checkEdit() const { return find<QLineEdit>("passwordCheckField"); }
    StrengthMeter* meter() const { return find<StrengthMeter>("passwordStrength"); }

    std::shared_ptr<RunCounter> counter_ = std::make_shared<RunCounter>();
    std::unique_ptr<MyApp> window_;
};

// Typed key by key, as a person does: the estimate follows every change of the field.
TEST_P(PasswordStrengthMeter, FollowsThePasswordAsItIsTyped) {
    const MeterCase& c = std::get<1>(GetParam());
    ASSERT_NE(meter(), nullptr);
    EXPECT_FALSE(meter()->isVisible()) << "nothing is shown before anything is typed";

    typeInto(passwordEdit(), c.password);
    // Makes sure typeInto() delivered every character. Otherwise the band below would be judged
    // for some other text.
    ASSERT_EQ(passwordEdit()->text(), c.password);
    EXPECT_EQ(meter()->band(), c.band) << meter()->text().toStdString();
    EXPECT_EQ(meter()->isVisible(), c.band.has_value());
    // The blank case ends here, as all that follows needs a visible meter.
    if (!c.band) {
        return;
    }
    EXPECT_TRUE(meter()->text().startsWith(QString::fromUtf8(c.summaryStart)))
        << meter()->text().toStdString();
    EXPECT_EQ(meter()->accessibleName(), QStringLiteral("Password strength"));
    // A screen reader gets the visible words first and then more, including the part about
    // graphics cards that the next line looks for.
    EXPECT_TRUE(meter()->accessibleDescription().startsWith(meter()->text()));
    EXPECT_TRUE(meter()->accessibleDescription().contains(QStringLiteral("graphics cards")));

    // Nothing of the screen is cut off or squeezed by the estimate at the smallest window.
    const QRect window = window_->rect();
    for (QWidget* widget : window_->currentScreen()->findChildren<QWidget*>()) {
        if (widget->isVisible() && !widget->objectName().isEmpty()) {
            // mapTo() turns the widget's corner into window coordinates, since widgets in nested
            // containers have positions relative to different parents.
            const QRect placed(widget->mapTo(window_.get(), QPoint()), widget->size());
            EXPECT_TRUE(window.contains(placed)) << widget->objectName().toStdString();
            EXPECT_GE(widget->height(), widget->minimumSizeHint().height())
                << widget->objectName().toStdString();
        }
    }
    EXPECT_GE(meter()->width(), meter()->sizeHint().width()) << "the words are not cut off";

    // Emptying the field takes the estimate away, and leaves its room where it was.
    const QRect placed = meter()->geometry();
    passwordEdit()->clear();
    EXPECT_FALSE(meter()->isVisible());
    EXPECT_EQ(meter()->band(), std::nullopt);
    EXPECT_TRUE(meter()->accessibleDescription().isEmpty());
    settle();
    // Compared after settle(), when a layout that gave the room away would have moved or shrunk
    // the hidden meter.
    EXPECT_EQ(find<QWidget>("passwordRows")->findChild<StrengthMeter*>()->geometry(), placed);
}

// The first entry also serves the two smaller suites below, which need some MeterCase to fill the
// parameter but do not read it.
const MeterCase kMeterCases[] = {
    {"blank", QStringLiteral("   "), std::nullopt, ""},
    {"short", QStringLiteral("cat"), StrengthBand::weak, "Weak: too short"},
    {"common_word_and_number", QStringLiteral("password1"), StrengthBand::weak,
     "Weak: a common word with a number"},
    {"keyboard_pattern", QStringLiteral("zxcvbnm,./"), StrengthBand::weak,
     "Weak: a keyboard pattern"},
    {"accented_repeat", QStringLiteral("éééééééééé"), StrengthBand::weak, "Weak: a repeat"},
    {"eight_random", QStringLiteral("kj3#Lp9!"), StrengthBand::fair, "Fair"},
    {"cyrillic_random", QStringLiteral("жщэюфыйц"), StrengthBand::fair, "Fair"},
    {"four_words", QStringLiteral("correct horse battery staple"), StrengthBand::strong, "Strong"},
    {"russian_passphrase", QStringLiteral("Жёлтый кот пьёт холодный чай"), StrengthBand::strong,
     "Strong"},
    {"long_passphrase",
     QStringLiteral("the quiet lantern drifts over seven copper hills while my neighbour's "
                    "parrot recites tax law backwards every second tuesday"),
     StrengthBand::strong, "Strong"},
};

// Two screens times ten cases make 20 tests, named like "text_blank" or "files_short". The names
// have to be unique within the suite and keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothScreens, PasswordStrengthMeter,
                         testing::Combine(testing::Values(ScreenKind::text, ScreenKind::files),
                                          testing::ValuesIn(kMeterCases)),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param) == ScreenKind::text
                                                    ? "text_"
                                                    : "files_") +
                                    std::get<1>(param.param).name;
                         });

using PasswordStrengthMeterScreen = PasswordStrengthMeter;

// The check field plays no part: the estimate is of the password, not of its confirmation.
TEST_P(PasswordStrengthMeterScreen, IgnoresTheCheckField) {
    // "password1" is a password that the meter calls weak when it stands in the password field, so
    // a meter that read this field as well would appear.
    QTest::keyClicks(checkEdit(), QStringLiteral("password1"));
    EXPECT_FALSE(meter()->isVisible());
}

// The alias gives the same fixture a second suite name, so this test runs once for each screen
// instead of once for each meter case.
INSTANTIATE_TEST_SUITE_P(BothScreens, PasswordStrengthMeterScreen,
                         testing::Combine(testing::Values(ScreenKind::text, ScreenKind::files),
                                          testing::Values(kMeterCases[0])),
                         [](const auto& param) {
                             return std::string(
                                 std::get<0>(param.param) == ScreenKind::text ? "text" : "files");
                         });

// Advice only: a weak password encrypts and decrypts without a word from the estimate.
class PasswordStrengthAdvice : public PasswordStrengthMeter {};

// Presses both run buttons with a weak password in place and counts engine calls, so a run that
// was stopped or asked about would show up as a missing call or a message.
TEST_P(PasswordStrengthAdvice, AWeakPasswordStillRunsBothWays) {
    find<QPlainTextEdit>("inputField")->setPlainText(QStringLiteral("Meet at the old mill."));
    QTest::keyClicks(passwordEdit(), QStringLiteral("password1"));
    // The confirmation has to match, or the encryption would be refused for that reason and prove
    // nothing about the meter.
    checkEdit()->setText(QStringLiteral("password1"));
    ASSERT_EQ(meter()->band(), StrengthBand::weak);
    for (const char* run : {"encryptButton", "decryptButton"}) {
        // The counter goes on from run to run, so each press is measured against its value just
        // before.
        const int before = counter_->runs;
        click(find<QPushButton>(run));
        auto* screen = qobject_cast<UIPageTextMode*>(window_->currentScreen());
        waitForIdle(screen);
        EXPECT_EQ(counter_->runs, before + 1) << run;
        EXPECT_EQ(shownMessage(window_.get()), QStringLiteral("<no message>")) << run;
    }
}

// Text screen alone: the test fills "inputField" as a plain text editor and casts the current
// screen to the text screen.
INSTANTIATE_TEST_SUITE_P(TextScreen, PasswordStrengthAdvice,
                         testing::Combine(testing::Values(ScreenKind::text),
                                          testing::Values(kMeterCases[0])),
                         [](const auto&) { return std::string("text"); });

} // namespace
} // namespace vextrel::test
