/*
 * Drives the text screen in a real window and checks what it hands the engine, and what it shows
 * for each answer. Most tests fill the fields and press a button; the run then records its
 * arguments in a probe shared with the test and returns the real engine's answer or a canned one.
 * The fixture replaces the clipboard, the process exit and delayed work with its own members,
 * which a test can read and change directly. A test that holds a run sets the hold before the
 * press and opens the gate before it waits for the result.
 */
#include "app_test_support.h"
#include "screens/engine_run.h"
#include "screens/home_screen.h"
#include "screens/password_rows.h"
#include "screens/screen_fixture.h"
#include "screens/text/input_stack.h"
#include "screens/text/ui_page_text_mode.h"
#include "shell/resources.h"
#include "shell/start_up.h"
#include "widgets/labelled_frame.h"
#include "widgets/long_text_view.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSemaphore>
#include <QThreadPool>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vextrel::test {
namespace {

// Short streams keep real round trips fast; every limit of the format still holds.
constexpr std::size_t kTestSteps = 256;

// What a run of the text screen handed its engine entry.
struct TextCall {
    // What the worker saw, kept by value so that a test can look at it after the run. The text is
    // UTF-8, as the engine gets it.
    Direction kind;
    SecureBytes passwordHash;
    std::string text;
};

// Answers with the real engine or a canned result.
struct TextProbe : EngineProbe<TextCall> {
    // Read by the worker; set only while no run is under way.
    TextEngineEntry answer = callTextEngine;
};

// The lambda shares ownership of the probe, so a worker that is still held when the screen goes
// away keeps a live probe. Recording comes before answering, so a held run stops before any engine
// work is done.
TextEngineEntry probeEntry(const std::shared_ptr<TextProbe>& probe) {
    return [probe](const TextEngine& engine, TextArguments& arguments, Direction kind) {
        // Copied before the answer is made, because the engine takes `arguments` by non-const
        // reference and may change them.
        probe->record({kind, arguments.passwordHash, arguments.text});
        return probe->answer(engine, arguments, kind);
    };
}

// Every run under this answer gets a copy of the same list, whichever direction was pressed.
TextEngineEntry answerWith(TextResult result) {
    return [result](const TextEngine&, TextArguments&, Direction) { return result; };
}

// Adds the text screen's own seams to the shared window fixture. The seam lambdas point at this
// object, and the members they use are destroyed before the base class's window_. TearDown()
// therefore has to destroy the window first, since a closing screen may still clear the clipboard.
class TextScreen : public WorkScreenTest<UIPageTextMode, TextProbe> {
protected:
    UIPageTextMode* makeScreen() override { return new UIPageTextMode(options()); }

    TextScreenOptions options() {
        TextScreenOptions options;
        options.streamSteps = kTestSteps;
        // Each screen this fixture builds reports to the same probe, so call counts carry on when
        // a test opens another window.
        options.engineEntry = probeEntry(probe_);
        // Records the status and returns, so the test can go on after the screen has asked for the
        // process to end.
        options.seams.exitProcess = [this](int status) { exits_.push_back(status); };
        options.seams.readClipboardText = [this] { return clipboard_; };
        options.seams.writeClipboardText = [this](const QString& text, bool sensitive) {
            clipboard_ = text;
            copiedSensitive_ = sensitive;
        };
        // Leaves no value at all, which a test can tell apart from a clipboard that holds an empty
        // string.
        options.seams.clearClipboard = [this] { clipboard_.reset(); };
        // Time is the test's: what is asked to run later waits here until the test runs it.
        options.seams.runLater = [this](std::chrono::milliseconds delay, QObject* context,
                                        std::function<void()> work) {
            // Nothing runs by itself from here; work stays in later_ until runLater() below is
            // called with exactly this delay.
            later_.push_back({delay, context, std::move(work)});
        };
        return options;
    }

    // One piece of delayed work. The QPointer turns null when the context object is destroyed,
    // which is how the fixture knows to drop the work, as a timer with a context would.
    struct Later {
        std::chrono::milliseconds delay;
        QPointer<QObject> context;
        std::function<void()> work;
    };
    // Runs what waits for `delay`, as its timer would once it has passed.
    void runLater(std::chrono::milliseconds delay) {
        // Due work is moved out of later_ before any of it runs. Work that asks for more delayed
        // work would otherwise add to the vector in the middle of the walk and invalidate the
        // iterator. What it adds waits for the next call.
        std::vector<Later> due;
        for (auto it = later_.begin(); it != later_.end();) {
            if (it->delay == delay) {
                due.push_back(std::move(*it));
                it = later_.erase(it);
            } else {
                ++it;
            }
        }
        for (Later& later : due) {
            // The context may have been destroyed while the work waited, or by work that ran just
            // before it.
            if (later.context != nullptr) {
                later.work();
            }
        }
    }

    // A decryption whose output is `plain`.
    void decryptTo(const QString& plain) {
        // toStdString() gives UTF-8, the form in which results come back from the engine.
        probe_->answer = answerWith({"success", plain.toStdString()});
        // "abcdefgh" has exactly the eight units a password needs. The check stays empty, since a
        // decryption does not look at it.
        fill(QStringLiteral("cipher"), QStringLiteral("abcdefgh"), {});
        run("decryptButton");
    }

    QPlainTextEdit* inputEdit() const { return find<QPlainTextEdit>("inputField"); }
    LongTextView* outputEdit() const { return find<LongTextView>("outputField"); }
    LongTextView* largeInputView() const { return find<LongTextView>("largeInputView"); }
    QLineEdit* passwordEdit() const { return find<QLineEdit>("passwordField"); }
    QLineEdit* checkEdit() const { return find<QLineEdit>("passwordCheckField"); }

    // Sets the fields directly, without key events, and replaces what they held. An empty `{}`
    // clears a field.
    void fill(const QString& input, const QString& password, const QString& check) const {
        inputEdit()->setPlainText(input);
        passwordEdit()->setText(password);
        checkEdit()->setText(check);
    }

    // No value means that the clipboard has no text. It starts that way for each test.
    std::optional<QString> clipboard_;
    // The flag of the latest write. Reading it makes sense only after a copy that really wrote
    // something.
    bool copiedSensitive_ = false;
    std::vector<Later> later_;
};

// Checks the state of an untouched screen through its accessors and through the widgets
// themselves, so that the two cannot drift apart.
TEST_F(TextScreen, StartsEmptyWithItsLabelsAndThePasswordsHidden) {
    UIPageTextMode* text = screen();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->inputField().isEmpty());
    EXPECT_TRUE(text->outputField().isEmpty());
    EXPECT_FALSE(text->isBusy());
    EXPECT_FALSE(text->lastRunEncrypted());
    EXPECT_EQ(text->hieroglyphsLabel(), QStringLiteral("Hieroglyphs off"));
    EXPECT_FALSE(text->drawsHieroglyphs());
    EXPECT_TRUE(outputEdit()->isReadOnly());
    EXPECT_FALSE(inputEdit()->isReadOnly());

    // Hidden by default, unlike the clear default of old: a password on screen can be read
    // over the user's shoulder.
    EXPECT_TRUE(text->obscurePasswords());
    EXPECT_EQ(passwordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(checkEdit()->echoMode(), QLineEdit::Password);

    const std::vector<std::pair<const char*, QString>> buttons = {
        {"decryptButton", QStringLiteral("Decrypt Text Input")},
        {"encryptButton", QStringLiteral("Encrypt Text Input")},
        {"clearInputButton", QStringLiteral("Clear Input")},
        {"pasteButton", QStringLiteral("Paste")},
        {"clearOutputButton", QStringLiteral("Clear Output")},
        {"copyButton", QStringLiteral("Copy")},
        {"aboutButton", QStringLiteral("About")},
        {"filesButton", QStringLiteral("Files")},
        {"hieroglyphsButton", QStringLiteral("Hieroglyphs off")},
    };
    for (const auto& [name, label] : buttons) {
        QPushButton* b = button(name);
        // An assertion rather than an expectation, as the next line uses the pointer.
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), label) << name;
    }
    for (const char* name :
         {"clearInputButton", "pasteButton", "clearOutputButton", "copyButton"}) {
        EXPECT_FALSE(button(name)->icon().isNull()) << name;
    }
    const std::vector<std::pair<const char*, QString>> frames = {
        {"inputFrame", QStringLiteral("Input Text")},
        {"outputFrame", QStringLiteral("Output Text (Read-Only)")},
        {"passwordRow", QStringLiteral("Password or passphrase")},
        {"passwordCheckRow", QStringLiteral("Password / passphrase check")},
    };
    for (const auto& [name, label] : frames) {
        auto* frame = find<LabelledFrame>(name);
        ASSERT_NE(frame, nullptr) << name;
        EXPECT_EQ(frame->label(), label) << name;
    }
}

// Where each control sits relative to the others, at the minimum window size.
TEST_F(TextScreen, LayoutFitsTheSmallestWindow) {
    // Left edges in window coordinates, so that buttons in different containers can be compared.
    auto x = [this](const char* name) { return button(name)->mapTo(window_.get(), QPoint()).x(); };
    EXPECT_LT(x("decryptButton"), x("encryptButton"));
    EXPECT_LT(x("clearInputButton"), x("pasteButton"));
    // Uses the right edge of "Paste", so the buttons for the input end before those for the output
    // begin; comparing left edges alone would let them overlap.
    EXPECT_LT(x("pasteButton") + button("pasteButton")->width(), x("clearOutputButton"));
    EXPECT_LT(x("clearOutputButton"), x("copyButton"));
    EXPECT_LT(x("aboutButton"), x("filesButton"));
    EXPECT_LT(x("filesButton"), x("hieroglyphsButton"));

    auto* input = find<QWidget>("inputFrame");
    auto* output = find<QWidget>("outputFrame");
    EXPECT_LT(input->mapTo(window_.get(), QPoint(input->width(), 0)).x(),
              output->mapTo(window_.get(), QPoint()).x());
    // The two frames share the width; two pixels are left for rounding when it does not divide
    // evenly.
    EXPECT_NEAR(input->width(), output->width(), 2);
    EXPECT_GT(input->height(), 150) << "the work area takes the height the bands leave";

    expectEveryNamedWidgetFits();
}

TEST_F(TextScreen, EveryControlHasANameAndTabVisitsThemInReadingOrder) {
    expectEveryFocusableWidgetIsNamed();
    // The first name stands at the end again, so the walk also proves that Tab wraps around: 16
    // entries, 15 key presses.
    const std::vector<const char*> order = {
        "decryptButton",     "encryptButton", "clearInputButton",   "pasteButton",
        "clearOutputButton", "copyButton",    "inputField",         "outputField",
        "passwordField",     "passwordEye",   "passwordCheckField", "passwordCheckEye",
        "aboutButton",       "filesButton",   "hieroglyphsButton",  "decryptButton",
    };
    button("decryptButton")->setFocus();
    ASSERT_TRUE(waitUntil([this] { return button("decryptButton")->hasFocus(); }));
    for (std::size_t i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Stops at the first wrong step, because after it every later name would be off as well.
        ASSERT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(order[i]))
            << "after " << order[i - 1];
    }
}

TEST_F(TextScreen, EnterInAPasswordFieldStartsNothing) {
    // With input in place, an Enter that acted as a button press would show: it would either open
    // a message about the passwords or, once both fields match, reach the engine. Both signs are
    // checked below.
    fill(QStringLiteral("text"), {}, {});
    for (QLineEdit* edit : {passwordEdit(), checkEdit()}) {
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("abcdefgh"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Enter);
    }
    // Time for a run started by mistake to reach the probe on its worker.
    QTest::qWait(100);
    EXPECT_EQ(topDialog(), nullptr);
    EXPECT_EQ(probe_->callCount(), 0U);
    EXPECT_EQ(passwordEdit()->text(), QStringLiteral("abcdefgh"));
}

TEST_F(TextScreen, EitherEyeShowsAndHidesBothFields) {
    // Each eye is pressed twice, so the second one starts from hidden fields again. The accessible
    // names tell what the next press will do, which is why they read "Hide" while the passwords
    // are shown.
    for (const char* eye : {"passwordEye", "passwordCheckEye"}) {
        click(find<QToolButton>(eye));
        EXPECT_FALSE(screen()->obscurePasswords()) << eye;
        EXPECT_EQ(passwordEdit()->echoMode(), QLineEdit::Normal) << eye;
        EXPECT_EQ(checkEdit()->echoMode(), QLineEdit::Normal) << eye;
        EXPECT_EQ(find<QToolButton>("passwordEye")->accessibleName(),
                  QStringLiteral("Hide password"));
        EXPECT_EQ(find<QToolButton>("passwordCheckEye")->accessibleName(),
                  QStringLiteral("Hide password check"));
        click(find<QToolButton>(eye));
        EXPECT_TRUE(screen()->obscurePasswords()) << eye;
        EXPECT_EQ(passwordEdit()->echoMode(), QLineEdit::Password) << eye;
        EXPECT_EQ(checkEdit()->echoMode(), QLineEdit::Password) << eye;
        EXPECT_EQ(find<QToolButton>("passwordEye")->accessibleName(),
                  QStringLiteral("Show password"));
        EXPECT_EQ(find<QToolButton>("passwordCheckEye")->accessibleName(),
                  QStringLiteral("Show password check"));
    }
}

// The order of checks, their messages, and what a run that passes them hands the engine.
struct CheckCase {
    // One press of a run button. When `message` is set, the run has to be refused with it and the
    // last two fields are not looked at; otherwise they hold the password and text that the engine
    // must receive after trimming.
    const char* name;
    const char* button;
    QString input;
    QString password;
    QString check;
    QString message; // empty: the run starts
    std::string hashedPassword = {};
    std::string engineText = {};
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const CheckCase& c, std::ostream* out) {
    *out << c.name;
}

// TextScreen is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class RunChecks : public TextScreen, public testing::WithParamInterface<CheckCase> {};

TEST_P(RunChecks, RefuseWithTheirMessageOrHandTheEngineTheTrimmedInputs) {
    const CheckCase& c = GetParam();
    // This list gives "out" as output in both directions, so one expectation serves encryptions
    // and decryptions.
    probe_->answer = answerWith({"success", "out"});
    fill(c.input, c.password, c.check);
    click(button(c.button));
    settle();
    if (!c.message.isEmpty()) {
        EXPECT_EQ(shownMessage(), c.message);
        EXPECT_FALSE(screen()->isBusy());
        // Gives a run that started despite the message time to reach the probe before its calls
        // are counted.
        QTest::qWait(50);
        EXPECT_EQ(probe_->callCount(), 0U);
        return;
    }
    waitForIdle();
    ASSERT_EQ(probe_->callCount(), 1U);
    const TextCall call = probe_->call(0);
    // The string_view makes this a comparison of characters; two `const char*` would be compared
    // by address.
    const bool encrypting = std::string_view(c.button) == "encryptButton";
    EXPECT_EQ(call.kind, encrypting ? Direction::encrypt : Direction::decrypt);
    // The screen hands over a hash, not the password, so the expected trimmed password goes
    // through the same function and the bytes are compared.
    const SecureBytes expected = Gearbox().basicPasswordHash(c.hashedPassword);
    EXPECT_TRUE(Gearbox::bytesEqual(call.passwordHash.span(), expected.span()))
        << "hashed password differs from \"" << c.hashedPassword << '"';
    EXPECT_EQ(call.text, c.engineText);
    EXPECT_EQ(screen()->outputField(), QStringLiteral("out"));
}

// Spaces that trimming has to take off, beyond the ASCII ones: no-break space, em space,
// ideographic space and the byte order mark.
const QString kWhiteSpace = QStringLiteral(" \t\r\n\u00A0\u2003\u3000\uFEFF");
// The first half of a surrogate pair with no second half. It counts as one UTF-16 unit but is not
// a character.
const QString kLoneSurrogate = QString(QChar(0xD800));

// Lengths are taken after trimming: "  abcdefg  " has 11 units but counts as 7 and is refused.
// "abcde" with one emoji is 5 + 2 = 7, refused as well, while "ab" with three emoji is 2 + 6 = 8
// and passes. The confirmation is trimmed before it is compared, so different spaces around the
// same password still match.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunChecks,
    testing::Values(
        // Input is looked at before the password.
        CheckCase{"EncryptWhiteSpaceOnly",
                  "encryptButton",
                  kWhiteSpace,
                  {},
                  {},
                  QStringLiteral("There is no text in the input field to encrypt.")},
        CheckCase{"DecryptWhiteSpaceOnly",
                  "decryptButton",
                  kWhiteSpace,
                  {},
                  {},
                  QStringLiteral("There is no text in the input field to decrypt.")},
        CheckCase{"EncryptSevenInsideSpaces", "encryptButton", QStringLiteral("x"),
                  QStringLiteral("  abcdefg  "), QStringLiteral("  abcdefg  "),
                  QStringLiteral("Password cannot be right, min length is 8.")},
        CheckCase{"DecryptSevenInsideSpaces",
                  "decryptButton",
                  QStringLiteral("x"),
                  QStringLiteral("\tabcdefg\u00A0"),
                  {},
                  QStringLiteral("Password cannot be right, min length is 8.")},
        // Lengths count UTF-16 units: an emoji counts two.
        CheckCase{"SevenUnitsWithAnEmoji", "encryptButton", QStringLiteral("x"),
                  QStringLiteral("abcde😀"), QStringLiteral("abcde😀"),
                  QStringLiteral("Password cannot be right, min length is 8.")},
        CheckCase{"EncryptMismatch", "encryptButton", QStringLiteral("x"),
                  QStringLiteral("abcdefgh"), QStringLiteral("abcdefgH"),
                  QStringLiteral("Password and confirmation need to match for encryption.")},
        CheckCase{"EncryptEmptyCheck",
                  "encryptButton",
                  QStringLiteral("x"),
                  QStringLiteral("abcdefgh"),
                  {},
                  QStringLiteral("Password and confirmation need to match for encryption.")},
        CheckCase{"EncryptEightInsideSpacesCheckWithout",
                  "encryptButton",
                  QStringLiteral("  two\nlines\u00A0x \n"),
                  QStringLiteral("  abcdefgh\t"),
                  QStringLiteral("abcdefgh"),
                  {},
                  "abcdefgh",
                  "two\nlines\u00A0x"},
        CheckCase{"EncryptCheckInsideOtherSpaces",
                  "encryptButton",
                  QStringLiteral("x"),
                  QStringLiteral("\u00A0abcdefgh"),
                  QStringLiteral("abcdefgh\u3000\uFEFF"),
                  {},
                  "abcdefgh",
                  "x"},
        CheckCase{"EightUnitsFromFiveCharacters",
                  "encryptButton",
                  QStringLiteral("x"),
                  QStringLiteral("ab😀😀😀"),
                  QStringLiteral("ab😀😀😀"),
                  {},
                  "ab😀😀😀",
                  "x"},
        CheckCase{"DecryptIgnoresAnEmptyCheck",
                  "decryptButton",
                  QStringLiteral(" cipher "),
                  QStringLiteral(" abcdefgh "),
                  {},
                  {},
                  "abcdefgh",
                  "cipher"},
        CheckCase{"DecryptIgnoresADifferentCheck",
                  "decryptButton",
                  QStringLiteral("cipher"),
                  QStringLiteral("abcdefgh"),
                  QStringLiteral("zz"),
                  {},
                  "abcdefgh",
                  "cipher"},
        // A lone surrogate encodes no character; it reaches the engine as U+FFFD.
        CheckCase{"LoneSurrogates",
                  "encryptButton",
                  QStringLiteral("x") + kLoneSurrogate,
                  QStringLiteral("abcdefg") + kLoneSurrogate,
                  QStringLiteral("abcdefg") + kLoneSurrogate,
                  {},
                  "abcdefg\xEF\xBF\xBD",
                  "x\xEF\xBF\xBD"}),
    [](const testing::TestParamInfo<CheckCase>& p) { return std::string(p.param.name); });

// With the real engine: spaces around the password are not part of it, so an encryption with
// them and a decryption without them give the text back, no-break space and all.
TEST_F(TextScreen, EncryptsAndDecryptsWithTheRealEngine) {
    // Qt's plain text of a document turns a no-break space into an ordinary one and a line
    // separator into a newline. Both are in here, so a screen that read or showed its text that
    // way would fail the comparison.
    const QString plain = QStringLiteral("Grüße, 世界 😀\nline\u00A0two\u2028three");
    fill(QStringLiteral("  ") + plain + QStringLiteral(" \n"), QStringLiteral("  correct horse  "),
         QStringLiteral("correct horse"));
    run("encryptButton");
    // The second run decrypts exactly what the screen showed, so the displayed text itself has to
    // be complete.
    const QString cipher = screen()->outputField();
    ASSERT_FALSE(cipher.isEmpty()) << shownMessage().toStdString();
    EXPECT_TRUE(screen()->lastRunEncrypted());
    EXPECT_EQ(outputEdit()->toPlainText(), cipher);

    fill(cipher, QStringLiteral("correct horse"), {});
    run("decryptButton");
    // No dialog means neither an error nor the caution that a failed check brings.
    EXPECT_EQ(topDialog(), nullptr) << shownMessage().toStdString();
    // Equal to `plain` without the spaces put around it, since the input was trimmed before it was
    // encrypted.
    EXPECT_EQ(screen()->outputField(), plain);
    EXPECT_FALSE(screen()->lastRunEncrypted());
    // The fields a run never touches.
    EXPECT_EQ(screen()->inputField(), cipher);
    EXPECT_EQ(passwordEdit()->text(), QStringLiteral("correct horse"));
}

TEST_F(TextScreen, ARunKeepsTheScreenBusyUntilItsResultArrives) {
    // Set before the press: the worker looks at the flag once, when it records its call, and a
    // later change would miss it.
    probe_->hold = true;
    probe_->answer = answerWith({"success", "cipher"});
    fill(QStringLiteral("text"), QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"));
    click(button("encryptButton"));
    // Already true when the press returns, without waiting for the worker.
    EXPECT_TRUE(screen()->isBusy());
    EXPECT_TRUE(screen()->lastRunEncrypted());
    EXPECT_EQ(topDialogName(), QStringLiteral("waitDialog"));

    // Behind the wait screen nothing can be pressed; these presses reach the screen only from
    // code and show what the screen itself refuses while busy.
    EXPECT_FALSE(screen()->isEnabled());
    for (const char* name :
         {"encryptButton", "decryptButton", "hieroglyphsButton", "aboutButton", "filesButton"}) {
        pressFromCode(button(name));
    }
    settle();
    EXPECT_EQ(screen()->hieroglyphsLabel(), QStringLiteral("Hieroglyphs off"));
    EXPECT_FALSE(button("hieroglyphsButton")->isChecked());
    EXPECT_EQ(topDialogName(), QStringLiteral("waitDialog"));
    // screen() casts the current screen to the text screen and gives null for any other kind.
    EXPECT_NE(screen(), nullptr) << "Files replaced the screen during a run";

    // ... and what it still allows.
    pressFromCode(find<QToolButton>("passwordEye"));
    EXPECT_FALSE(screen()->obscurePasswords());
    clipboard_ = QStringLiteral("pasted");
    pressFromCode(button("pasteButton"));
    EXPECT_EQ(screen()->inputField(), QStringLiteral("pasted"));
    pressFromCode(button("clearInputButton"));
    EXPECT_TRUE(screen()->inputField().isEmpty());
    pressFromCode(button("copyButton"));
    EXPECT_EQ(clipboard_, QStringLiteral("pasted")) << "the output is empty during a run";

    // One permit, for the one run that is waiting. The hold stays set, so a second run would stop
    // at the gate.
    probe_->gate.release();
    waitForIdle();
    // Still one call, so the presses on the run buttons while busy started nothing.
    EXPECT_EQ(probe_->callCount(), 1U);
    EXPECT_EQ(topDialog(), nullptr);
    EXPECT_FALSE(Common::waitShowing);
    EXPECT_EQ(screen()->outputField(), QStringLiteral("cipher"));
}

TEST_F(TextScreen, ADroppedScreenIsLeftAloneWhenItsResultArrives) {
    probe_->hold = true;
    // A single entry is shown as a message, so a result that still reached a screen would leave a
    // visible trace.
    probe_->answer = answerWith({"*Some message"});
    fill(QStringLiteral("text"), QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"));
    click(button("encryptButton"));
    ASSERT_TRUE(screen()->isBusy());
    // The screen is replaced while its worker waits at the gate, so the result can arrive only
    // after the screen has gone.
    window_->showScreen(makeTestScreen());
    settle();
    probe_->gate.release();
    // Waits for the worker to finish; the wait and settle() after it give a result posted to this
    // thread the chance to be delivered.
    engineThreadPool()->waitForDone();
    QTest::qWait(50);
    settle();
    EXPECT_EQ(window_->findChild<QLabel*>(QStringLiteral("messageText")), nullptr);
}

// Closing the window during a text run closes it: nothing is written, so nothing is asked.
TEST_F(TextScreen, ClosingDuringATextRunAsksNothing) {
    probe_->hold = true;
    fill(QStringLiteral("text"), QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"));
    click(button("encryptButton"));
    ASSERT_TRUE(screen()->isBusy());
    // The test's process goes on after this window.
    const bool quits = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // close() returns false when the window refuses to close, as it would if it stopped to ask.
    // The run is still held at this point; TearDown() lets it go.
    EXPECT_TRUE(window_->close());
    QGuiApplication::setQuitOnLastWindowClosed(quits);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(window_->findChildren<OverlayDialog*>(QStringLiteral("closeDuringRun")).isEmpty());
}

// To assistive technology the toggle is a switch that is checked while it reads "Hieroglyphs
// on"; its own "toggle" action flips it as a click does, and is refused during a run.
TEST_F(TextScreen, TheHieroglyphToggleIsACheckableSwitchCheckedWhileOn) {
    QPushButton* toggle = button("hieroglyphsButton");
    // The interface a screen reader would use, so the test sees the role and state reported to it
    // and not only the button's own.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(toggle);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    // Checks that the screen, the accessible name and the checked state agree after each step.
    auto expectState = [&](const QString& label) {
        EXPECT_EQ(screen()->hieroglyphsLabel(), label);
        EXPECT_EQ(accessible->text(QAccessible::Name), label);
        EXPECT_TRUE(accessible->state().checkable);
        EXPECT_EQ(accessible->state().checked, label == QStringLiteral("Hieroglyphs on"));
    };
    expectState(QStringLiteral("Hieroglyphs off"));
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    expectState(QStringLiteral("Hieroglyphs on"));
    click(toggle);
    expectState(QStringLiteral("Hieroglyphs off"));

    probe_->hold = true;
    probe_->answer = answerWith({"success", "cipher"});
    fill(QStringLiteral("text"), QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"));
    click(button("encryptButton"));
    ASSERT_TRUE(screen()->isBusy());
    // Behind the wait screen it is disabled and takes no action; a flip that got there all the
    // same is put back.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    expectState(QStringLiteral("Hieroglyphs off"));
    // setChecked() works on a disabled button too and emits its signal, so it gets past the wait
    // screen and tests the screen's own refusal.
    toggle->setChecked(true);
    expectState(QStringLiteral("Hieroglyphs off"));
    probe_->gate.release();
    waitForIdle();
}

// The hieroglyph rule, step by step: only the drawing changes, never the text.
TEST_F(TextScreen, HieroglyphsDrawOnlyEncryptedOutputWhileTheToggleIsOn) {
    // The drawing needs the font to be known to this process, and the fixture's window is not
    // opened through startUp().
    ASSERT_TRUE(registerHieroglyphFont());
    // Letters in both cases, digits, "+", "/" and "=", the kinds of character that Base64 text
    // consists of.
    const QString cipher = QStringLiteral("AbC+/09=");
    probe_->answer = answerWith({"success", cipher.toStdString()});
    fill(QStringLiteral("text"), QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"));
    run("encryptButton");
    EXPECT_FALSE(screen()->drawsHieroglyphs()) << "the toggle is off";

    click(button("hieroglyphsButton"));
    EXPECT_EQ(screen()->hieroglyphsLabel(), QStringLiteral("Hieroglyphs on"));
    EXPECT_EQ(button("hieroglyphsButton")->text(), QStringLiteral("Hieroglyphs on"));
    EXPECT_TRUE(screen()->drawsHieroglyphs()) << "at once, for the present output";
    EXPECT_EQ(outputEdit()->font().families().value(0), QStringLiteral("vextrel_h"));
    EXPECT_EQ(outputEdit()->toPlainText(), cipher);
    click(button("copyButton"));
    // The copy is the text itself; the hieroglyphs are a matter of the font alone.
    EXPECT_EQ(clipboard_, cipher);
    EXPECT_FALSE(copiedSensitive_) << "a ciphertext is safe to keep";

    // The field keeps its place in the tab order.
    inputEdit()->setFocus();
    // Starts from the input so that the output is reached by Tab and left by Tab: turning on the
    // hieroglyphs must not take it out of the focus chain.
    QTest::keyClick(inputEdit(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), outputEdit());
    QTest::keyClick(outputEdit(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), passwordEdit());

    click(button("hieroglyphsButton"));
    EXPECT_EQ(screen()->hieroglyphsLabel(), QStringLiteral("Hieroglyphs off"));
    EXPECT_FALSE(screen()->drawsHieroglyphs());
    click(button("hieroglyphsButton"));
    EXPECT_TRUE(screen()->drawsHieroglyphs());

    // A decryption clears the rule at its start, whatever the toggle shows.
    probe_->answer = answerWith({"success", "plain"});
    run("decryptButton");
    EXPECT_EQ(screen()->hieroglyphsLabel(), QStringLiteral("Hieroglyphs on"));
    // The toggle is still on, yet nothing is drawn, because the latest run was not an encryption.
    EXPECT_FALSE(screen()->drawsHieroglyphs());
    EXPECT_EQ(screen()->outputField(), QStringLiteral("plain"));

    // With the toggle already on, an encryption's output comes in hieroglyphs.
    probe_->answer = answerWith({"success", cipher.toStdString()});
    run("encryptButton");
    EXPECT_TRUE(screen()->drawsHieroglyphs());
    EXPECT_EQ(outputEdit()->toPlainText(), cipher);
}

TEST_F(TextScreen, PasteReplacesTheWholeInputAndCopyTakesTheWholeOutput) {
    inputEdit()->setPlainText(QStringLiteral("old text"));
    QTextCursor cursor = inputEdit()->textCursor();
    // A cursor in the middle shows that "Paste" replaces and does not insert: inserted at 3, the
    // new text would give "old", then "new text", then " text".
    cursor.setPosition(3);
    inputEdit()->setTextCursor(cursor);

    // Two kinds of nothing, no text on the clipboard and an empty text. Neither may wipe out what
    // the user has typed.
    for (const std::optional<QString>& nothing :
         {std::optional<QString>(), std::optional(QString())}) {
        clipboard_ = nothing;
        click(button("pasteButton"));
        EXPECT_EQ(screen()->inputField(), QStringLiteral("old text"));
    }
    clipboard_ = QStringLiteral("new\u00A0text");
    click(button("pasteButton"));
    EXPECT_EQ(screen()->inputField(), QStringLiteral("new\u00A0text"));

    clipboard_ = QStringLiteral("before");
    click(button("copyButton"));
    EXPECT_EQ(clipboard_, QStringLiteral("before")) << "an empty output leaves the clipboard";

    const QString plain = QStringLiteral("line one\nline\u00A0two");
    // The break and the no-break space check that the copy comes from the text as the engine gave
    // it.
    probe_->answer = answerWith({"success", plain.toStdString()});
    fill(QStringLiteral("cipher"), QStringLiteral("abcdefgh"), {});
    run("decryptButton");
    click(button("copyButton"));
    EXPECT_EQ(clipboard_, plain);
    EXPECT_TRUE(copiedSensitive_) << "a decrypted text is kept out of clipboard history";
    EXPECT_EQ(button("copyButton")->text(), QStringLiteral("Copied for 1 min"));
    // Nothing runs later_ in this test, so the label finds its way back without the job that
    // clears the clipboard after a minute.
    EXPECT_TRUE(waitUntil([this] { return button("copyButton")->text() == "Copy"; }));

    click(button("clearOutputButton"));
    EXPECT_TRUE(screen()->outputField().isEmpty());
    EXPECT_TRUE(outputEdit()->toPlainText().isEmpty());
    click(button("clearInputButton"));
    EXPECT_TRUE(screen()->inputField().isEmpty());
}

// A decrypted text that "Copy" put on the clipboard is taken off it after a minute and when the
// program ends (the window goes), but only while the clipboard still holds it: what the user
// copied since stays. A ciphertext stays on the clipboard.
TEST_F(TextScreen, ADecryptedTextLeavesTheClipboardAfterAMinuteOrAtTheEnd) {
    // The four cases combine what ends the stay on the clipboard with whether the user has copied
    // something else in the meantime.
    struct Case {
        const char* name;
        bool copiedSince;
        bool programEnds; // else the minute passes
    };
    for (const Case c : {Case{"minute", false, false}, Case{"minute, copied since", true, false},
                         Case{"end", false, true}, Case{"end, copied since", true, true}}) {
        SCOPED_TRACE(c.name);
        decryptTo(QStringLiteral("the plain text"));
        click(button("copyButton"));
        ASSERT_EQ(clipboard_, QStringLiteral("the plain text"));
        // Counts from zero in each case: the minute's job is taken out by runLater() and the
        // ending case clears the list itself.
        ASSERT_EQ(later_.size(), 1U);
        EXPECT_EQ(later_.front().delay, std::chrono::milliseconds(60'000));
        if (c.copiedSince) {
            clipboard_ = QStringLiteral("something of the user's");
        }
        if (c.programEnds) {
            // Destroying the window stands for the end of the program, and the clipboard has to be
            // dealt with before this returns.
            window_.reset();
            // Drops the job that was still waiting, so the next case finds one entry again.
            later_.clear();
        } else {
            runLater(std::chrono::milliseconds(60'000));
        }
        // No value means that the text was taken off through the seam; the user's own text has to
        // be left as it was.
        EXPECT_EQ(clipboard_, c.copiedSince
                                  ? std::optional(QStringLiteral("something of the user's"))
                                  : std::nullopt);
        if (c.programEnds) {
            // A new window for the next case, whose screen starts with empty fields; decryptTo()
            // fills them again.
            openWindow();
        }
    }

    // A second copy has its own minute: the first one's end takes nothing.
    decryptTo(QStringLiteral("the plain text"));
    click(button("copyButton"));
    click(button("copyButton"));
    ASSERT_EQ(later_.size(), 2U);
    // Both jobs have the same delay, so runLater() would run them together. Removing the second
    // leaves the first copy's job alone, and that one must find itself out of date.
    later_.erase(later_.begin() + 1);
    runLater(std::chrono::milliseconds(60'000));
    EXPECT_EQ(clipboard_, QStringLiteral("the plain text"));
    window_.reset();
    EXPECT_EQ(clipboard_, std::nullopt) << "taken off at the end all the same";
    openWindow();

    probe_->answer = answerWith({"success", "Y2lwaGVydGV4dA=="});
    fill(QStringLiteral("text"), QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"));
    run("encryptButton");
    click(button("copyButton"));
    EXPECT_EQ(button("copyButton")->text(), QStringLiteral("Copied"));
    // No job was asked for, so no timer can take the ciphertext away later.
    EXPECT_TRUE(later_.empty());
    window_.reset();
    EXPECT_EQ(clipboard_, QStringLiteral("Y2lwaGVydGV4dA==")) << "a ciphertext stays";
    openWindow();
}

// The confirmation changes the text of "Copy", never its width: the buttons beside it stay put.
TEST_F(TextScreen, CopyKeepsItsWidthWhileItConfirms) {
    QPushButton* copy = button("copyButton");
    QPushButton* clearOutput = button("clearOutputButton");
    // Measured before the first press, while the button reads "Copy". Both confirmations are
    // compared with this one rectangle.
    const QRect copyBefore = copy->geometry();
    const QRect clearBefore = clearOutput->geometry();
    // The two confirmations differ in length: "Copied for 1 min" after a decryption and "Copied"
    // after an encryption.
    for (const bool decrypted : {true, false}) {
        if (decrypted) {
            decryptTo(QStringLiteral("the plain text"));
        } else {
            probe_->answer = answerWith({"success", "Y2lwaGVy"});
            fill(QStringLiteral("text"), QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"));
            run("encryptButton");
        }
        click(copy);
        // Makes sure that a confirmation is showing now; measuring after the label has gone back
        // would prove nothing.
        ASSERT_NE(copy->text(), QStringLiteral("Copy"));
        // Lets a pending layout take place, so a button that wanted to grow would have done so
        // before it is measured.
        QApplication::processEvents();
        EXPECT_EQ(copy->geometry(), copyBefore) << copy->text().toStdString();
        EXPECT_EQ(clearOutput->geometry(), clearBefore) << copy->text().toStdString();
        EXPECT_GE(copy->width(), copy->sizeHint().width()) << "the confirmation fits";
    }
}

// Behind an open dialog an assistive technology changes neither the input field nor a password
// field, however it asks; once the dialog is closed it can again.
TEST_F(TextScreen, BehindADialogNoFieldTakesAnAssistiveEdit) {
    inputEdit()->setPlainText(QStringLiteral("typed"));
    passwordEdit()->setText(QStringLiteral("typed"));
    // The input is read through the screen, which answers for it whichever view shows it; the
    // password is read from its own field.
    const auto fieldText = [this](QWidget* field) {
        return field == inputEdit() ? screen()->inputField() : passwordEdit()->text();
    };
    click(button("aboutButton"));
    ASSERT_EQ(topDialogName(), QStringLiteral("messageDialog"));
    for (QWidget* field :
         {static_cast<QWidget*>(inputEdit()), static_cast<QWidget*>(passwordEdit())}) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
        ASSERT_NE(accessible->editableTextInterface(), nullptr);
        EXPECT_TRUE(accessible->state().readOnly);
        // Four ways to write, one after the other: setting the value, replacing, inserting and
        // deleting. One check after them is enough, since each of them would change "typed" in its
        // own way.
        accessible->setText(QAccessible::Value, QStringLiteral("set"));
        accessible->editableTextInterface()->replaceText(0, 5, QStringLiteral("replaced"));
        accessible->editableTextInterface()->insertText(0, QStringLiteral("pasted "));
        accessible->editableTextInterface()->deleteText(0, 2);
        EXPECT_EQ(fieldText(field), QStringLiteral("typed")) << field->objectName().toStdString();
    }
    closeTopDialog();
    for (QWidget* field :
         {static_cast<QWidget*>(inputEdit()), static_cast<QWidget*>(passwordEdit())}) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
        EXPECT_FALSE(accessible->state().readOnly);
        // Inserted at offset 5, the end of "typed", which gives "typed in" and shows that the
        // refusal ended with the dialog.
        accessible->editableTextInterface()->insertText(5, QStringLiteral(" in"));
        EXPECT_EQ(fieldText(field), QStringLiteral("typed in"))
            << field->objectName().toStdString();
    }
}

// What an assistive technology writes into the input field goes where a paste of it would: a
// line of hundreds of thousands of characters to the large-text view, which shows it at once
// (the editor would first lay it out, for longer than the technology waits for an answer).
TEST_F(TextScreen, AnAssistiveTechnologysLongLineGoesToTheLargeTextView) {
    const QString line(400'000, QLatin1Char('Q'));
    // The brackets show where an edit lands: "short" inserted at 1 gives "[short]", and the
    // characters from 1 up to 6 read back as "short".
    inputEdit()->setPlainText(QStringLiteral("[]"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(inputEdit());
    accessible->editableTextInterface()->insertText(1, QStringLiteral("short"));
    EXPECT_EQ(screen()->inputField(), QStringLiteral("[short]"));
    EXPECT_TRUE(inputEdit()->isVisible());
    EXPECT_EQ(accessible->textInterface()->text(1, 6), QStringLiteral("short"));

    // Replaces everything from 0 to the end, so the result is the long line alone, with nothing
    // left of the brackets.
    accessible->editableTextInterface()->replaceText(
        0, accessible->textInterface()->characterCount(), line);
    EXPECT_EQ(screen()->inputField(), line);
    EXPECT_TRUE(largeInputView()->isVisible());
    EXPECT_FALSE(inputEdit()->isVisible());
    // The visible field alone would not show this: the editor could be hidden and still have taken
    // the text.
    EXPECT_TRUE(inputEdit()->document()->isEmpty()) << "the editor never laid it out";
}

// A text too large for the editor (millions of characters, or a ciphertext's one long line)
// is shown read-only in the large-text view, exactly as given, whichever way it arrives; a run
// takes it whole, and "Clear Input" brings the editor back.
TEST_F(TextScreen, ALargeTextIsShownReadOnlyAndRunsWhole) {
    // One unit above the limit for a line. A line of exactly kLongLineUnits, as in `justBelow`,
    // still goes to the editor.
    const QString longLine(InputStack::kLongLineUnits + 1, QLatin1Char('A'));
    // Each repeat has five units, and the added one makes up for the division rounding down. With
    // a limit of 12 it would be 12 / 5 + 1 = 3 repeats, or 15 units. Every line is short, so the
    // total length alone has to decide.
    const QString manyLines =
        QStringLiteral("word\n").repeated(InputStack::kLargeTextUnits / 5 + 1);
    const QString justBelow(InputStack::kLongLineUnits, QLatin1Char('B'));
    struct Case {
        const char* name;
        QString text;
        bool large;
    };
    const Case cases[] = {{"one long line", longLine, true},
                          {"many short lines", manyLines, true},
                          {"a line just below the limit", justBelow, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clipboard_ = c.text;
        click(button("pasteButton"));
        EXPECT_EQ(screen()->inputField(), c.text);
        // Exactly one of the two views is visible, and which one depends on the text.
        EXPECT_EQ(largeInputView()->isVisible(), c.large);
        EXPECT_EQ(inputEdit()->isVisible(), !c.large);
        click(button("clearInputButton"));
        EXPECT_TRUE(screen()->inputField().isEmpty());
        EXPECT_TRUE(inputEdit()->isVisible());
    }

    // The keyboard's paste into the editor: what the result would be, with the text around the
    // cursor kept.
    inputEdit()->setPlainText(QStringLiteral("[]"));
    QTextCursor cursor = inputEdit()->textCursor();
    cursor.setPosition(1);
    inputEdit()->setTextCursor(cursor);
    inputEdit()->setFocus();
    // The real clipboard this time, because the editor's own paste() reads that one and not the
    // screen's seam.
    QGuiApplication::clipboard()->setText(longLine);
    inputEdit()->paste();
    EXPECT_EQ(screen()->inputField(), QLatin1Char('[') + longLine + QLatin1Char(']'));
    EXPECT_TRUE(largeInputView()->isVisible());
    EXPECT_TRUE(largeInputView()->hasFocus()) << "the focus follows the text";

    fill({}, QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"));
    // White space on both sides, the first part with a line break. The engine has to get the long
    // line without it, although the large view shows the text as given.
    clipboard_ = QStringLiteral("  \n") + longLine + QStringLiteral(" ");
    click(button("pasteButton"));
    run("encryptButton");
    ASSERT_EQ(probe_->callCount(), 1U);
    EXPECT_EQ(probe_->call(0).text, longLine.toStdString()) << "trimmed on the worker";
}

// The output view: the whole text, in lines no wider than the view, each character in exactly
// one line; selected and copied by the keyboard through the screen's clipboard.
TEST_F(TextScreen, TheOutputViewBreaksAnyTextIntoLinesAndCopiesItsSelection) {
    // Every kind of break at once: an empty line, words that wrap at spaces, 3000 characters with
    // no space to break at, and a line with an emoji, which takes two units.
    const QString plain = QStringLiteral("short\n\n") +
                          QStringLiteral("a few words that wrap at their spaces ").repeated(40) +
                          QString(3000, QLatin1Char('x')) + QStringLiteral("\nGrüße 😀 end");
    probe_->answer = answerWith({"success", plain.toStdString()});
    fill(QStringLiteral("cipher"), QStringLiteral("abcdefgh"), {});
    run("decryptButton");
    LongTextView* view = outputEdit();
    // The layout may not be complete when the run ends, and line counts and positions are checked
    // against the finished one.
    ASSERT_TRUE(waitUntil([view] { return view->isLaidOut(); }));
    EXPECT_EQ(view->toPlainText(), plain);
    EXPECT_GT(view->lineCount(), 40);
    // The words take up 40 times 38 = 1520 units from offset 7 on, so 7, 100 and 1500 fall among
    // them, while 4000 lies in the long run of "x", which starts at 1527. The last offset is the
    // final character.
    for (int offset : {0, 7, 100, 1500, 4000, static_cast<int>(plain.size()) - 1}) {
        const QRect rect = view->characterRect(offset);
        EXPECT_GE(rect.left(), 0) << offset;
        EXPECT_LE(rect.right(), view->viewport()->width()) << offset;
    }

    view->setFocus();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view->selectedText(), plain);
    // Ctrl+C goes through the screen's clipboard seam, so the copy lands in the fixture's member.
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard_, plain);

    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    // From the start of the text, two steps with Shift select the first two characters of "short".
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(view->selectedText(), QStringLiteral("sh"));
}

// What the product's clipboard seam writes, read back from the clipboard: a decrypted text
// carries the mark that keeps it out of clipboard managers, a ciphertext does not.
TEST(ClipboardMarks, ADecryptedTextIsMarkedSecretAndACiphertextIsNot) {
    // Left at its defaults, this holds the functions the program itself uses, so the test writes
    // to the real clipboard.
    const PlatformSeams seams;
    // The marked text is written first, so the second round also shows that the mark does not stay
    // behind for the next text.
    for (const bool sensitive : {true, false}) {
        seams.writeClipboardText(QStringLiteral("the text"), sensitive);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->text(), QStringLiteral("the text"));
        // data() gives an empty array for a format that is not present, so the ciphertext case
        // expects no mark at all.
        EXPECT_EQ(data->data(QStringLiteral("x-kde-passwordManagerHint")),
                  sensitive ? QByteArray("secret") : QByteArray())
            << sensitive;
    }
}

// What a run does with each shape of result list.
struct ResultCase {
    // One answer from the engine, with the message and the output that have to follow. Both are
    // compared each time, so a message that also changed the output would fail.
    const char* name;
    const char* button;
    TextEngineEntry answer;
    QString message; // empty: no message
    QString output;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ResultCase& c, std::ostream* out) {
    *out << c.name;
}

class RunResults : public TextScreen, public testing::WithParamInterface<ResultCase> {};

TEST_P(RunResults, EachResultListEndsAsItShould) {
    const ResultCase& c = GetParam();
    probe_->answer = c.answer;
    // The confirmation matches, so encryptions get past the checks too; decryptions do not look at
    // it.
    fill(QStringLiteral("text"), QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"));
    run(c.button);
    EXPECT_FALSE(Common::waitShowing);
    if (c.message.isEmpty()) {
        EXPECT_EQ(topDialog(), nullptr) << shownMessage().toStdString();
    } else {
        EXPECT_EQ(shownMessage(), c.message);
    }
    EXPECT_EQ(screen()->outputField(), c.output);
}

// The return type is spelled out because a body that only throws would make the lambda return
// void.
TextEngineEntry throwing() {
    return [](const TextEngine&, TextArguments&, Direction) -> TextResult {
        throw std::runtime_error("worker failed");
    };
}

// With one entry, both directions show it as a message. With two, an encryption shows the second
// whatever the first says, while a decryption needs a verdict it knows and otherwise ends with no
// output and no message. Three entries give an encryption its first as a message and a decryption
// nothing. An empty list ends silently, and an exception brings the fixed message.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunResults,
    testing::Values(
        ResultCase{"EncryptWorkerThrows",
                   "encryptButton",
                   throwing(),
                   QStringLiteral("Error getting going."),
                   {}},
        ResultCase{"DecryptWorkerThrows",
                   "decryptButton",
                   throwing(),
                   QStringLiteral("Error getting going."),
                   {}},
        ResultCase{"EncryptEngineMessageKeepsItsStar",
                   "encryptButton",
                   answerWith({"*Not designed for this"}),
                   QStringLiteral("*Not designed for this"),
                   {}},
        ResultCase{"DecryptEngineMessage",
                   "decryptButton",
                   answerWith({"*Bad input"}),
                   QStringLiteral("*Bad input"),
                   {}},
        ResultCase{"EncryptTakesTheSecondWhateverTheFirst",
                   "encryptButton",
                   answerWith({"anything", "cipher"}),
                   {},
                   QStringLiteral("cipher")},
        ResultCase{"EncryptThreeEntriesShowsTheFirst",
                   "encryptButton",
                   answerWith({"one", "two", "three"}),
                   QStringLiteral("one"),
                   {}},
        ResultCase{"DecryptUnknownVerdict", "decryptButton", answerWith({"maybe", "text"}), {}, {}},
        ResultCase{
            "DecryptThreeEntries", "decryptButton", answerWith({"success", "a", "b"}), {}, {}},
        ResultCase{"EncryptEmptyList", "encryptButton", answerWith({}), {}, {}},
        ResultCase{"DecryptEmptyList", "decryptButton", answerWith({}), {}, {}}),
    [](const testing::TestParamInfo<ResultCase>& p) { return std::string(p.param.name); });

TEST_F(TextScreen, AFailedCheckShowsTheCautionBeforeTheText) {
    probe_->answer = answerWith({"fail", "doubtful"});
    fill(QStringLiteral("cipher"), QStringLiteral("abcdefgh"), {});
    run("decryptButton");
    EXPECT_EQ(topDialogName(), QStringLiteral("decryptCaution"));
    // Longer than the 300 ms that pass after the caution is closed, so a delay counted from the
    // opening of the dialog would already have shown the text.
    QTest::qWait(400);
    EXPECT_TRUE(screen()->outputField().isEmpty()) << "the caution is still open";

    QElapsedTimer sinceClosed;
    click(topDialog()->findChild<QPushButton*>(QStringLiteral("understoodButton")));
    sinceClosed.start();
    // Closing the caution does not show the text at once; it follows after the delay.
    EXPECT_TRUE(screen()->outputField().isEmpty());
    ASSERT_TRUE(waitUntil([this] { return !screen()->outputField().isEmpty(); }));
    EXPECT_GE(sinceClosed.elapsed(), 300);
    EXPECT_EQ(screen()->outputField(), QStringLiteral("doubtful"));
    EXPECT_EQ(outputEdit()->toPlainText(), QStringLiteral("doubtful"));
}

// The doubtful text belongs to its own run: a run started in the 300 ms after the caution
// owns the output.
TEST_F(TextScreen, TheDoubtfulTextNeverLandsInALaterRun) {
    probe_->answer = answerWith({"fail", "doubtful"});
    // The check field is filled for the encryption that comes second; the decryption ignores it.
    fill(QStringLiteral("cipher"), QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"));
    run("decryptButton");
    click(topDialog()->findChild<QPushButton*>(QStringLiteral("understoodButton")));
    settle();
    probe_->answer = answerWith({"success", "cipher"});
    // Set after the decryption has finished, so just the encryption stops at the gate.
    probe_->hold = true;
    click(button("encryptButton"));
    // The time at which the doubtful text would have come passes here, while the encryption is
    // still held.
    QTest::qWait(400);
    EXPECT_TRUE(screen()->outputField().isEmpty());
    probe_->gate.release();
    waitForIdle();
    // A further wait after the result, in case the old text comes late and overwrites it.
    QTest::qWait(100);
    EXPECT_EQ(screen()->outputField(), QStringLiteral("cipher"));
}

// Back from the files screen there is a new text screen with nothing of the old one.
TEST_F(TextScreen, FilesAndBackGivesAFreshScreen) {
    probe_->answer = answerWith({"success", "cipher"});
    fill(QStringLiteral("text"), QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"));
    run("encryptButton");
    click(button("hieroglyphsButton"));
    click(find<QToolButton>("passwordEye"));
    // Turns null when the screen is destroyed, so the test can tell a dropped screen from a hidden
    // one.
    QPointer<QWidget> old = screen();

    click(button("filesButton"));
    settle();
    EXPECT_TRUE(old.isNull()) << "the text screen is dropped";
    ASSERT_EQ(screen(), nullptr);
    // Each switch gives the keyboard to the new screen's first control.
    auto focusedName = [this] {
        // The window's own focus widget, which is known even when the window is not the active
        // one. Null becomes an empty name, which fails the comparison without a crash.
        QWidget* focused = window_->focusWidget();
        return focused != nullptr ? focused->objectName() : QString();
    };
    EXPECT_EQ(focusedName(), QStringLiteral("decryptButton"));
    // Both screens call their first control "decryptButton", so the name alone does not prove
    // which one has the focus.
    EXPECT_TRUE(window_->currentScreen()->isAncestorOf(window_->focusWidget()));
    QPushButton* back = nullptr;
    for (QPushButton* b : window_->currentScreen()->findChildren<QPushButton*>()) {
        // The button back is found by its label, and a missing one is caught by the assertion
        // after the loop.
        if (b->text() == QStringLiteral("Text")) {
            back = b;
        }
    }
    ASSERT_NE(back, nullptr);
    click(back);
    settle();
    UIPageTextMode* fresh = screen();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(window_->focusWidget(), button("decryptButton"));
    EXPECT_TRUE(fresh->inputField().isEmpty());
    EXPECT_TRUE(fresh->outputField().isEmpty());
    EXPECT_EQ(fresh->hieroglyphsLabel(), QStringLiteral("Hieroglyphs off"));
    EXPECT_FALSE(fresh->lastRunEncrypted());
    // The eye was pressed on the old screen, so passwords shown there must not be shown here.
    EXPECT_TRUE(fresh->obscurePasswords());
    EXPECT_TRUE(passwordEdit()->text().isEmpty());
    EXPECT_EQ(topDialog(), nullptr);
}

// Started as the application starts, the window opens with the keyboard in the input field.
TEST_F(TextScreen, TypingStartsInTheInputFieldWhenTheApplicationStarts) {
    // startUp() builds its window before reset() destroys the one from SetUp(), so for a moment
    // both exist. From then on window_ owns the new one and TearDown() handles it as usual.
    window_.reset(startUp(*qobject_cast<QApplication*>(QCoreApplication::instance()),
                          [this] { return new UIPageTextMode(options()); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    EXPECT_TRUE(waitUntil([this] { return inputEdit()->hasFocus(); }));
}

// Opens the window with the notice not yet shown, where the base fixture marks it as shown. The
// flag has to be set before openWindow(), which is why SetUp() is replaced rather than extended.
class TextScreenLaunch : public TextScreen {
protected:
    void SetUp() override {
        Common::waitShowing = false;
        launchNoticeShown = false;
        openWindow();
    }
};

TEST_F(TextScreenLaunch, ShowsTheNoticeOncePerProcess) {
    // The flag is set by the time the window is open, before the test has waited for the dialog,
    // so a second screen cannot ask again.
    EXPECT_TRUE(launchNoticeShown);
    ASSERT_TRUE(waitUntil([this] { return topDialog() != nullptr; }));
    EXPECT_EQ(topDialogName(), QStringLiteral("launchNotice"));
    click(topDialog()->findChild<QPushButton*>(QStringLiteral("agreeButton")));
    settle();
    EXPECT_EQ(topDialog(), nullptr);
    // The keyboard is back in the input field, ready for typing.
    EXPECT_TRUE(waitUntil([this] { return inputEdit()->hasFocus(); }));

    click(button("filesButton"));
    settle();
    for (QPushButton* b : window_->currentScreen()->findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Text")) {
            click(b);
        }
    }
    settle();
    ASSERT_NE(screen(), nullptr);
    // The notice opens with some delay, so its absence means something only after a wait.
    QTest::qWait(500);
    EXPECT_EQ(topDialog(), nullptr);
    // Agreeing must not have asked for the process to end.
    EXPECT_TRUE(exits_.empty());
}

// The exit goes to the seam, which notes the status and returns. Comparing the whole list also
// shows that the end was asked for just once.
TEST_F(TextScreenLaunch, DecliningEndsTheProcessWithStatusZero) {
    ASSERT_TRUE(waitUntil([this] { return topDialog() != nullptr; }));
    click(topDialog()->findChild<QPushButton*>(QStringLiteral("exitButton")));
    settle();
    EXPECT_EQ(exits_, std::vector<int>{0});
}

} // namespace
} // namespace vextrel::test
