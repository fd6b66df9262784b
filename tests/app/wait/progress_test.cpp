#include "app_test_support.h"
#include "wait/progress_relay.h"
#include "wait/progress_status.h"
#include "wait/wait_screen.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QProgressBar>
#include <QSignalSpy>

#include <thread>

namespace vextrel {
namespace {

using namespace std::chrono_literals;
using Clock = ProgressStatus::Clock;

TEST(ProgressStatus, FormatsSizesAndDurations) {
    struct Size {
        std::uint64_t bytes;
        const char* text;
    };
    for (const Size c : {Size{0, "0 bytes"}, Size{999, "999 bytes"}, Size{1'500, "2 kB"},
                         Size{2'345'678, "2.3 MB"}, Size{820'000'000, "820 MB"},
                         Size{1'500'000'000, "1.50 GB"}, Size{12'300'000'000, "12.3 GB"}}) {
        EXPECT_EQ(ProgressStatus::formatBytes(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
    }
    struct Duration {
        double seconds;
        const char* text;
    };
    for (const Duration c :
         {Duration{0, "0 s"}, Duration{44.2, "45 s"}, Duration{185, "3 min 05 s"},
          Duration{3720, "1 h 02 min"}, Duration{-3, "0 s"}}) {
        EXPECT_EQ(ProgressStatus::formatDuration(c.seconds), QString::fromUtf8(c.text));
    }
}

// Drives a ProgressStatus as an engine would, on a clock of its own.
struct Engine {
    ProgressStatus status;
    Clock::time_point now{};
    FileProgress p;
    ProgressView last;

    ProgressView report() {
        last = status.forFiles(p, now);
        return last;
    }
    // A file starts, then derives its keys in silence.
    void startFile(std::size_t index, const char* name, std::chrono::milliseconds derivation) {
        p.fileIndex = index;
        p.fileName = name;
        report();
        now += derivation;
    }
    // Bytes at a steady pace, reported every 10 ms, up to `end` at most.
    void steady(std::chrono::milliseconds duration, std::uint64_t bytesPerSecond,
                std::uint64_t end = UINT64_MAX) {
        for (auto spent = 0ms; spent < duration && p.bytesDone < end; spent += 10ms) {
            now += 10ms;
            p.bytesDone = std::min(end, p.bytesDone + bytesPerSecond / 100);
            report();
        }
    }
    // Bytes in bursts: `burst` at once every `every`, nothing reported in between.
    void bursts(int count, std::chrono::milliseconds every, std::uint64_t burst) {
        for (int i = 0; i < count; ++i) {
            now += every;
            p.bytesDone += burst;
            report();
        }
    }
};

// The "N MB/s" of a status, or "" when none is shown.
std::string speedOf(const ProgressView& v) {
    const qsizetype comma = v.status.indexOf(QStringLiteral(", "));
    const qsizetype per = v.status.indexOf(QStringLiteral("/s"));
    return comma < 0 || per < 0 ? std::string()
                                : v.status.mid(comma + 2, per - comma).toStdString();
}

// The seconds of "about N s left", or -1 when no time left is shown.
int secondsLeft(const ProgressView& v) {
    const qsizetype at = v.status.indexOf(QStringLiteral("about "));
    if (at < 0) {
        return -1;
    }
    const QStringList words = v.status.mid(at + 6).split(QLatin1Char(' '));
    if (words.value(1) == QStringLiteral("min")) {
        return words.value(0).toInt() * 60 + words.value(2).toInt();
    }
    return words.value(0).toInt();
}

TEST(ProgressStatus, SpeedAndTimeLeftAppearOnceBytesHaveMovedForASecond) {
    Engine e;
    e.p = {0, 1'000'000'000, 1, 2, "holiday.mov"};
    e.startFile(1, "holiday.mov", 800ms);
    EXPECT_EQ(e.last.permille, 0);
    EXPECT_EQ(e.last.status, QStringLiteral("File 2 of 2: holiday.mov\n0 bytes of 1.00 GB"));
    EXPECT_EQ(e.last.measure, QStringLiteral("Bytes done of the whole batch"));

    // The key derivation's silence is no part of the speed; half a second of bytes is too
    // little to tell one.
    e.steady(500ms, 100'000'000);
    EXPECT_EQ(speedOf(e.last), "");
    e.steady(610ms, 100'000'000);
    EXPECT_EQ(e.last.permille, 111);
    EXPECT_EQ(
        e.last.status,
        QStringLiteral("File 2 of 2: holiday.mov\n111 MB of 1.00 GB, 100 MB/s, about 9 s left"));
}

// What the machine of a busy user does: a steady 100 MB/s, then a slowdown to 12 MB/s that
// arrives in bursts of 24 MB every two seconds with silence in between. The speed shown is the
// bytes really done over the last seconds: it comes down within the window and then reads the
// slow pace, and the time left is the bytes left at that pace.
TEST(ProgressStatus, ABurstyEngineThatSlowsDownIsReadAtItsRealPace) {
    Engine e;
    e.p = {0, 2'000'000'000, 0, 1, "backup.img"};
    e.startFile(0, "backup.img", 800ms);
    e.steady(5000ms, 100'000'000);
    EXPECT_EQ(speedOf(e.last), "100 MB/s");

    e.bursts(2, 2000ms, 24'000'000);
    // Half the window fast, half slow: (400 MB + 48 MB) in 8 s.
    EXPECT_EQ(speedOf(e.last), "56 MB/s") << e.last.status.toStdString();
    for (int burst = 0; burst < 6; ++burst) {
        e.bursts(1, 2000ms, 24'000'000);
        EXPECT_GT(secondsLeft(e.last), 0) << e.last.status.toStdString();
    }
    EXPECT_EQ(speedOf(e.last), "12 MB/s") << e.last.status.toStdString();
    const double bytesLeft = static_cast<double>(e.p.bytesTotal - e.p.bytesDone);
    EXPECT_NEAR(secondsLeft(e.last), bytesLeft / 12e6, 1.0) << e.last.status.toStdString();
}

// Slow disks report once per 5 MB check block, 150 ms apart at 33 MB/s: those gaps are work.
TEST(ProgressStatus, ARunReportingSeldomStillShowsItsSpeed) {
    Engine e;
    e.p = {0, 1'000'000'000, 0, 1, "backup.img"};
    e.startFile(0, "backup.img", 800ms);
    e.bursts(20, 150ms, 5'000'000);
    EXPECT_EQ(speedOf(e.last), "33 MB/s") << e.last.status.toStdString();
    EXPECT_EQ(secondsLeft(e.last), 27) << e.last.status.toStdString();
}

// Small files after a large one: their bytes are few, but each costs what starting a file has
// cost so far (the pause between files and the key derivation). The time left counts that,
// and never reads 0 while a file is still to come or bytes are left.
TEST(ProgressStatus, TimeLeftCountsTheFilesStillToStartAndNeverReadsZeroBeforeTheEnd) {
    const std::uint64_t big = 300'000'000;
    Engine e;
    e.p = {0, big + 3 * 10, 0, 4, "film.mov"};
    e.startFile(0, "film.mov", 800ms);
    e.steady(10'000ms, 100'000'000, big);
    ASSERT_EQ(e.p.bytesDone, big);
    // Three starts of about 0.8 s each are still to come.
    EXPECT_EQ(secondsLeft(e.last), 3) << e.last.status.toStdString();
    for (std::size_t i = 1; i < 4; ++i) {
        e.now += 500ms; // the pause between files
        e.startFile(i, "note.txt", 800ms);
        EXPECT_GE(secondsLeft(e.last), 1) << e.last.status.toStdString();
        e.steady(10ms, 1000, e.p.bytesDone + 10);
        if (i < 3) {
            EXPECT_GE(secondsLeft(e.last), 1) << e.last.status.toStdString();
        }
    }
    EXPECT_EQ(e.last.permille, 1000);
}

// An input skipped at once (its target was there) counts as done, not as speed.
TEST(ProgressStatus, BytesOfASkippedInputAreNoSpeed) {
    Engine e;
    e.p = {0, 5'000'000'000 + 1'000'000'000, 0, 2, "old.iso"};
    e.report();
    e.now += 10ms;
    e.p.bytesDone = 5'000'000'000;
    e.report();
    e.startFile(1, "new.iso", 800ms);
    e.steady(10'000ms, 100'000'000);
    EXPECT_EQ(speedOf(e.last), "100 MB/s") << e.last.status.toStdString();
}

TEST(ProgressStatus, TextRunNamesTheStage) {
    const ProgressView keys =
        ProgressStatus::forText({TextStage::keyDerivation, 250'000, 500'000}, true);
    EXPECT_EQ(keys.status, QStringLiteral("Deriving the keys from the password: 50%"));
    EXPECT_EQ(keys.measure, QStringLiteral("Key derivation done"));
    const ProgressView pass = ProgressStatus::forText({TextStage::cipherPass, 3, 4}, false);
    EXPECT_EQ(pass.permille, 750);
    EXPECT_EQ(pass.status, QStringLiteral("Decrypting the text: 75%"));
    EXPECT_EQ(pass.measure, QStringLiteral("Text decrypted so far"));
}

TEST(ProgressRelay, ThrottlesOnTheWorkerAndAlwaysDeliversTheEnd) {
    auto relay = ProgressRelay::create();
    QSignalSpy spy(relay.get(), &ProgressRelay::progressed);
    const FileProgressObserver observer = ProgressRelay::fileObserver(relay);

    // The worker reports far more often than the screen can use; it must never wait for the
    // interface thread, which handles no events until the worker is done.
    const auto start = Clock::now();
    std::thread worker([&observer] {
        const std::uint64_t total = 200'000;
        for (std::uint64_t done = 0; done <= total; ++done) {
            observer(FileProgress{done, total, 0, 1, "f"});
            if (done % 1000 == 0) {
                std::this_thread::sleep_for(1ms);
            }
        }
    });
    worker.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    ASSERT_TRUE(
        test::waitUntil([&] { return !spy.isEmpty() && spy.last().at(0).toInt() == 1000; }));
    EXPECT_LE(spy.size(), 2 + static_cast<int>(seconds * ProgressRelay::kMaxPerSecond) + 1);
    EXPECT_GE(spy.size(), 2);
}

// To assistive technology the bar is a progress bar named for what it measures, with the share
// done as its value, that offers no way to change it: no value to set, no "Increase".
TEST(WaitScreenProgress, TheBarIsReadOnlyAndNamedForWhatItMeasures) {
    WaitScreen screen(QStringLiteral("enc"));
    screen.show();
    screen.showProgress(420, QStringLiteral("File 1 of 2: a.mov"),
                        QStringLiteral("Bytes done of the whole batch"));
    auto* bar = screen.findChild<QProgressBar*>(QStringLiteral("waitProgressBar"));
    ASSERT_NE(bar, nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::ProgressBar);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Bytes done of the whole batch"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("42%"));
    EXPECT_TRUE(accessible->state().readOnly);
    EXPECT_EQ(accessible->valueInterface(), nullptr);
    if (QAccessibleActionInterface* actions = accessible->actionInterface()) {
        EXPECT_TRUE(actions->actionNames().isEmpty())
            << actions->actionNames().join(',').toStdString();
    }
}

TEST(WaitScreenProgress, BarAndStatusAppearWithTheFirstReport) {
    WaitScreen screen(QStringLiteral("enc"));
    const auto* bar = screen.findChild<QProgressBar*>(QStringLiteral("waitProgressBar"));
    ASSERT_NE(bar, nullptr);
    screen.show();
    EXPECT_FALSE(bar->isVisible());

    auto relay = ProgressRelay::create();
    QObject::connect(relay.get(), &ProgressRelay::progressed, &screen, &WaitScreen::showProgress,
                     Qt::QueuedConnection);
    const TextProgressObserver observer = ProgressRelay::textObserver(relay, true);
    std::thread([&observer] { observer({TextStage::keyDerivation, 500'000, 500'000}); }).join();
    ASSERT_TRUE(test::waitUntil([&] { return bar->isVisible(); }));
    EXPECT_EQ(bar->value(), 1000);
    EXPECT_EQ(screen.progressStatus(), QStringLiteral("Deriving the keys from the password: 100%"));
}

// The relay is handed the wait screen it feeds; a report sent before the hand-over still lands
// there, since it reaches the interface thread only in its event loop.
TEST(WaitScreenProgress, TheRelayShowsReportsInTheWaitScreenItIsHanded) {
    QObject owner;
    WaitScreen screen(QStringLiteral("dec"));
    screen.show();
    const std::shared_ptr<ProgressRelay> relay = connectProgress(&owner);
    const TextProgressObserver observer = ProgressRelay::textObserver(relay, false);
    std::thread([&observer] { observer({TextStage::keyDerivation, 250'000, 500'000}); }).join();
    relay->showIn(&screen);
    const auto* bar = screen.findChild<QProgressBar*>(QStringLiteral("waitProgressBar"));
    ASSERT_TRUE(test::waitUntil([&] { return bar->isVisible(); }));
    EXPECT_EQ(bar->value(), 500);
}

} // namespace
} // namespace vextrel
