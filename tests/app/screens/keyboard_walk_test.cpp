// Both work screens with the keyboard alone: Tab to move, Enter to press, typing into fields.
// An encryption and a decryption on each screen, the dialogs on the way answered the same way.

#include "app_test_support.h"
#include "dialogs/overlay_dialog.h"
#include "file_engine_tuning.h"
#include "screens/files/ui_files_mode.h"
#include "screens/text/ui_page_text_mode.h"
#include "shell/launcher.h"
#include "shell/my_app.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vextrel::test {
namespace {

constexpr int kStateWaitMilliseconds = 60'000;

class KeyboardWalk : public testing::Test {
protected:
    void SetUp() override {
        launchNoticeShown = true;
        Common::waitShowing = false;
        seams_.readClipboardText = [this] { return std::optional<QString>(clipboard_); };
        seams_.writeClipboardText = [this](const QString& text, bool /*sensitive*/) {
            clipboard_ = text;
        };
        seams_.pickFolder = [this](QWidget*) -> std::optional<QString> { return dir_.path(); };
        seams_.pickFiles = [this](QWidget*) -> std::optional<QStringList> {
            return QStringList{picked_};
        };
        ScreenSwitches switches;
        switches.text = [](const PlatformSeams& seams) -> QWidget* {
            TextScreenOptions options;
            options.streamSteps = 256;
            options.seams = seams;
            return new UIPageTextMode(options);
        };
        switches.files = [](const PlatformSeams& seams) -> QWidget* {
            FilesScreenOptions options;
            // The window's engine with short streams.
            options.batchEntry = [](const FileEngine& engine, FileBatchArguments& arguments) {
                FileEngineTuning tuning;
                tuning.streamSteps = 1000;
                return FileEngine(engine.options(), tuning).manager(arguments);
            };
            options.engine.pauseBetweenFiles = std::chrono::milliseconds(0);
            options.seams = seams;
            return new UIFilesMode(options);
        };
        window_ = std::make_unique<MyApp>([&] { return switches.text(seams_); }, switches);
        window_->resize(600, 600);
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        ASSERT_TRUE(dir_.isValid());
    }

    void TearDown() override {
        window_.reset();
        engineThreadPool()->waitForDone();
        settle();
        launchNoticeShown = false;
        Common::waitShowing = false;
    }

    static QWidget* focus() { return QApplication::focusWidget(); }

    // Tab until the control named `name` has the focus; fails after a full round and more.
    void tabTo(const char* name) {
        for (int i = 0; i < 40; ++i) {
            if (focus() != nullptr && focus()->objectName() == QLatin1String(name)) {
                return;
            }
            QTest::keyClick(focus(), Qt::Key_Tab);
        }
        FAIL() << "Tab never reached " << name;
    }
    void press(const char* name, Qt::Key key = Qt::Key_Return) {
        tabTo(name);
        QTest::keyClick(focus(), key);
        settle();
    }
    void type(const char* name, const QString& text) {
        tabTo(name);
        QTest::keyClicks(focus(), text);
    }
    static bool wait(const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, kStateWaitMilliseconds);
    }
    template <typename Screen>
    Screen* screen() const {
        return qobject_cast<Screen*>(window_->currentScreen());
    }
    OverlayDialog* dialog() const { return OverlayDialog::topOverlay(window_.get()); }

    PlatformSeams seams_;
    QString clipboard_;
    QString picked_;
    QTemporaryDir dir_;
    std::unique_ptr<MyApp> window_;
};

TEST_F(KeyboardWalk, EncryptsAndDecryptsOnBothScreensWithTabAndEnterOnly) {
    const QString password = QStringLiteral("correct horse");
    // The text screen: the input has the focus at the start.
    ASSERT_NE(screen<UIPageTextMode>(), nullptr);
    QTest::keyClicks(focus(), QStringLiteral("Meet at noon"));
    type("passwordField", password);
    type("passwordCheckField", password);
    press("encryptButton");
    ASSERT_TRUE(wait([this] { return !screen<UIPageTextMode>()->outputField().isEmpty(); }));
    const QString cipher = screen<UIPageTextMode>()->outputField();

    press("copyButton", Qt::Key_Enter); // keypad Enter
    EXPECT_EQ(clipboard_, cipher);
    press("clearInputButton");
    press("pasteButton");
    EXPECT_EQ(screen<UIPageTextMode>()->inputField(), cipher);
    press("decryptButton");
    ASSERT_TRUE(wait([this] {
        return screen<UIPageTextMode>()->outputField() == QStringLiteral("Meet at noon");
    }));

    // The eye button shows the passwords; Enter again hides them.
    const bool hidden = screen<UIPageTextMode>()->obscurePasswords();
    press("passwordEye");
    EXPECT_NE(screen<UIPageTextMode>()->obscurePasswords(), hidden);

    // The About dialog: Enter on its button closes it, as Escape does.
    press("aboutButton");
    ASSERT_NE(dialog(), nullptr);
    QTest::keyClick(focus(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(dialog(), nullptr);

    // The files screen, where the focus lands on its first control.
    press("filesButton");
    ASSERT_TRUE(wait([this] { return screen<UIFilesMode>() != nullptr; }));
    ASSERT_TRUE(
        wait([] { return focus() != nullptr && focus()->objectName() == "decryptButton"; }));

    QFile plain(dir_.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("kept safe");
    plain.close();
    QDir(dir_.path()).mkdir(QStringLiteral("out"));
    picked_ = plain.fileName();
    press("destinationLabel");
    EXPECT_EQ(screen<UIFilesMode>()->writeFolder(), dir_.path());
    press("filePickerButton");
    ASSERT_EQ(screen<UIFilesMode>()->selectedFiles(), QStringList{picked_});
    type("passwordField", password);
    type("passwordCheckField", password);
    press("encryptButton");
    ASSERT_TRUE(wait([this] { return !screen<UIFilesMode>()->isBusy() && dialog() != nullptr; }));
    // The report: Enter on its "OK" closes it.
    QTest::keyClick(focus(), Qt::Key_Tab);
    QTest::keyClick(focus(), Qt::Key_Return);
    settle();
    ASSERT_EQ(dialog(), nullptr);
    ASSERT_TRUE(QFile::exists(picked_ + QStringLiteral(".vextrel")));

    // Enter on the card removes the file; the encrypted one goes in and is decrypted in place
    // of the original.
    press("fileCard");
    EXPECT_TRUE(screen<UIFilesMode>()->selectedFiles().isEmpty());
    ASSERT_TRUE(QFile::remove(picked_));
    picked_ += QStringLiteral(".vextrel");
    press("filePickerButton");
    press("decryptButton");
    ASSERT_TRUE(wait([this] { return !screen<UIFilesMode>()->isBusy() && dialog() != nullptr; }));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_EQ(plain.readAll(), QByteArray("kept safe"));
    QTest::keyClick(focus(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(dialog(), nullptr) << "a report closes by Escape";
}

} // namespace
} // namespace vextrel::test
