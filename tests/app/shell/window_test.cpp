/*
 * Covers the main window from start-up to screen changes: its opening size and options, the
 * listener that restores its minimum size, the warning about file pickers, and the replacing of
 * one screen by another. The start-up tests hold launchNoticeShown true for as long as their
 * window lives, so no launch notice gets in the way. Screen changes go through static MyApp calls
 * that are given a widget and refuse one that is not inside a root window.
 */
#include "app_test_support.h"
#include "screens/home_screen.h"
#include "screens/text/ui_page_text_mode.h"
#include "shell/my_window_listener.h"
#include "shell/start_up.h"
#include "shell/window_options.h"

#include <QLocale>

namespace vextrel::test {
namespace {

QApplication& application() {
    // Relies on the test program having created a QApplication before any test runs.
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

class StartUp : public testing::Test {
protected:
    void SetUp() override { launchNoticeShown = true; }
    void TearDown() override {
        // The window goes first and pending events are run before the flag is cleared, so nothing
        // belonging to this window can still see it as false.
        window_.reset();
        settle();
        launchNoticeShown = false;
    }

    std::unique_ptr<MyApp> window_;
};

TEST_F(StartUp, OpensTheWindowWithItsOptionsInForce) {
    // startUp returns a plain pointer, and the fixture takes ownership so that TearDown can delete
    // the window.
    window_.reset(startUp(application(), makeTestScreen));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    // These sizes need a screen with at least 600 by 600 free; on a smaller one the window is
    // fitted to the room there is.
    EXPECT_EQ(window_->size(), QSize(600, 600));
    EXPECT_EQ(window_->minimumSize(), QSize(600, 600));
    // QWIDGETSIZE_MAX is Qt's value for no upper limit, so the user can enlarge the window
    // although it opens at its minimum.
    EXPECT_EQ(window_->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Vextrel Encryption App ZKL"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Vextrel EA ZKL"));
    EXPECT_EQ(QLocale().name(), QStringLiteral("en_US"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor(0x67, 0x3A, 0xB7));
    EXPECT_EQ(window_->currentScreen()->objectName(), QStringLiteral("testScreen"));
    // The available geometry leaves out areas such as a taskbar, so the window is centred in the
    // free part of the screen.
    const QRect available = window_->screen()->availableGeometry();
    EXPECT_EQ(window_->geometry().center(), available.center());
}

TEST_F(StartUp, TheFirstDisplayIsNormalWhateverStateTheWindowWasIn) {
    for (const Qt::WindowState state :
         {Qt::WindowMaximized, Qt::WindowMinimized, Qt::WindowFullScreen}) {
        QWidget window;
        window.setWindowState(state);
        // 900 by 300 is too wide and too low, so the options must correct both directions and not
        // merely enlarge the window.
        window.resize(900, 300);
        applyWindowOptions(window);
        EXPECT_EQ(window.windowState(), Qt::WindowNoState) << state;
        EXPECT_EQ(window.size(), QSize(600, 600)) << state;
    }
}

// The free area of a screen, in logical pixels, and the window (and minimum) size on it: the
// design's 600 by 600 wherever it fits, otherwise no more than the screen holds.
TEST(WindowSize, ShrinksToTheScreensFreeAreaOnlyWhereSixHundredDoesNotFit) {
    struct Case {
        const char* screen;
        QSize room;
        QSize window;
    };
    // Width and height are limited separately: 640 by 512 keeps the width of 600 and cuts the
    // height to 512. The room is already divided by the scale, as 1280 by 1024 at 200 % gives 640
    // by 512.
    const Case cases[] = {
        {"1920x1080 at 100 %", QSize(1920, 1040), QSize(600, 600)},
        {"exactly 600 by 600 free", QSize(600, 600), QSize(600, 600)},
        {"1280x1024 at 200 %", QSize(640, 512), QSize(600, 512)},
        {"1366x768 at 150 %, taskbar at the bottom", QSize(910, 490), QSize(600, 490)},
        {"1920x1080 at 175 %", QSize(1097, 597), QSize(600, 597)},
        {"a narrow portrait screen", QSize(540, 900), QSize(540, 600)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fittedWindowSize(c.room), c.window) << c.screen;
    }
}

TEST_F(StartUp, TheHomeScreenIsTheTextScreen) {
    std::unique_ptr<QWidget> home(makeHomeScreen());
    EXPECT_NE(qobject_cast<UIPageTextMode*>(home.get()), nullptr);
}

TEST(WindowListener, SetsTheMinimumAgainAfterEveryResize) {
    QWidget window;
    // The window is the listener's parent and deletes it, so the test keeps no pointer to it.
    window.installEventFilter(new MyWindowListener(&window));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Two passes show that the listener keeps working after its first resize. In each, the minimum
    // drops to 100 by 100, the resize brings it back to 600 by 600, and Qt then raises the request
    // for 500 by 500 to that minimum.
    for (const QSize size : {QSize(800, 700), QSize(700, 900)}) {
        window.setMinimumSize(100, 100); // as if something had lowered it
        window.resize(size);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.minimumSize(), QSize(600, 600));
        // Neither direction can then go below 600.
        window.resize(500, 500);
        EXPECT_EQ(window.size(), QSize(600, 600));
    }
}

struct PickerCase {
    // The name of a Qt platform plugin, as in "xcb" for X11. It also serves as the test's name
    // suffix.
    const char* platform;
    bool warns;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const PickerCase& c, std::ostream* out) {
    *out << c.platform;
}

class NativePicker : public testing::TestWithParam<PickerCase> {};

TEST_P(NativePicker, OneConsoleLineWhereThePlatformHasNoNativePicker) {
    const QString line = nativeFilePickerWarning(QString::fromLatin1(GetParam().platform));
    // An empty line means that there is nothing to warn about, so being non-empty must match the
    // expected flag.
    EXPECT_EQ(!line.isEmpty(), GetParam().warns);
    if (!line.isEmpty()) {
        EXPECT_FALSE(line.contains(QLatin1Char('\n')));
        EXPECT_TRUE(line.contains(QStringLiteral("QFileDialog")));
        EXPECT_TRUE(line.contains(QStringLiteral("may not function as expected")));
    }
}

INSTANTIATE_TEST_SUITE_P(Platforms, NativePicker,
                         testing::Values(PickerCase{"windows", false}, PickerCase{"cocoa", false},
                                         PickerCase{"xcb", true}, PickerCase{"offscreen", true}),
                         [](const testing::TestParamInfo<PickerCase>& p) {
                             return std::string(p.param.platform);
                         });

class ScreenSwitch : public WindowTest {};

TEST_F(ScreenSwitch, ANewScreenReplacesTheOldOneWhichIsDropped) {
    // QPointer turns null when its widget is deleted, so the drop can be checked without touching
    // a dead object.
    QPointer<QWidget> old = screen();
    auto* button = find<QPushButton>(QStringLiteral("pressButton"));
    // A screen replaces itself from its own button, as "Files" and "Text" will.
    QObject::connect(button, &QPushButton::clicked, button, [button] {
        auto* next = new QWidget;
        next->setObjectName(QStringLiteral("nextScreen"));
        EXPECT_TRUE(MyApp::replaceScreen(button, next));
    });
    click(button);
    EXPECT_EQ(window_->currentScreen()->objectName(), QStringLiteral("nextScreen"));
    EXPECT_TRUE(window_->currentScreen()->isVisible());
    // The button belongs to the old screen, and deleting it during the click would destroy it
    // while its signal is still running. The drop is therefore checked after pending events have
    // run.
    settle();
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(window_->findChildren<QLineEdit*>().size(), 0);
}

// The screens switch through the root: it builds the screen asked for with the asker's seams.
TEST_F(ScreenSwitch, TheRootBuildsTheScreenAskedForWithTheSeamsItIsGiven) {
    std::vector<int> exits;
    PlatformSeams seams;
    seams.exitProcess = [&exits](int status) { exits.push_back(status); };
    // Just the files switch is filled in, so asking for the text screen must return false and
    // leave the current screen in place.
    ScreenSwitches switches;
    switches.files = [](const PlatformSeams& given) -> QWidget* {
        // The call leaves a 7 in exits, which proves that the builder was handed the caller's
        // seams. The list holding a single 7 also shows that it ran once.
        given.exitProcess(7);
        auto* next = new QWidget;
        next->setObjectName(QStringLiteral("filesStandIn"));
        return next;
    };
    window_ = std::make_unique<MyApp>(makeTestScreen, switches);
    EXPECT_FALSE(MyApp::switchScreen(screen(), WorkScreen::text, seams)) << "no text switch";
    EXPECT_EQ(screen()->objectName(), QStringLiteral("testScreen"));
    EXPECT_TRUE(MyApp::switchScreen(screen(), WorkScreen::files, seams));
    EXPECT_EQ(screen()->objectName(), QStringLiteral("filesStandIn"));
    EXPECT_EQ(exits, std::vector<int>{7});

    QWidget lone;
    EXPECT_FALSE(MyApp::switchScreen(&lone, WorkScreen::files, seams));
}

TEST(ScreenSwitchOutsideARoot, RefusesAndDropsTheNewScreen) {
    QWidget lone;
    QPointer<QWidget> next = new QWidget;
    // The call takes charge of the new screen even when it refuses, so the caller must not delete
    // it. No events are run before the next check, so the deletion has to happen within the call.
    EXPECT_FALSE(MyApp::replaceScreen(&lone, next));
    EXPECT_TRUE(next.isNull());
}

} // namespace
} // namespace vextrel::test
