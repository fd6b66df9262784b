#include "app_test_support.h"
#include "wait/progress_relay.h"
#include "wait/progress_status.h"
#include "wait/wait_screen.h"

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

// Reports every 10 ms while bytes move, as the engine gives them, from `now` for `duration` at
// `bytesPerSecond`; returns the last view and leaves `now` at the end.
ProgressView work(ProgressStatus& status, FileProgress& p, Clock::time_point& now,
                  std::chrono::milliseconds duration, std::uint64_t bytesPerSecond) {
    ProgressView v;
    for (auto spent = 0ms; spent < duration; spent += 10ms) {
        now += 10ms;
        p.bytesDone += bytesPerSecond / 100;
        v = status.forFiles(p, now);
    }
    return v;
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

TEST(ProgressStatus, FileRunShowsSpeedAndTimeLeftOnceSettledAndSmoothed) {
    ProgressStatus status;
    Clock::time_point now{};
    FileProgress p{0, 1'000'000'000, 1, 2, "holiday.mov"};
    ProgressView v = status.forFiles(p, now);
    EXPECT_EQ(v.permille, 0);
    EXPECT_EQ(v.status, QStringLiteral("File 2 of 2: holiday.mov\n0 bytes of 1.00 GB"));

    // 100 MB/s for half a second: not settled yet, so no speed.
    v = work(status, p, now, 500ms, 100'000'000);
    EXPECT_FALSE(v.status.contains(QStringLiteral("/s")));
    // The first 10 ms bring the file's first bytes and count with its key derivation, so a
    // whole second of work ends at 1.01 s.
    v = work(status, p, now, 510ms, 100'000'000);
    EXPECT_EQ(v.permille, 101);
    EXPECT_TRUE(v.status.endsWith(QStringLiteral("100 MB/s, about 9 s left")))
        << v.status.toStdString();

    // One burst five times faster moves the estimate only part of the way.
    v = work(status, p, now, 200ms, 500'000'000);
    EXPECT_TRUE(v.status.contains(QStringLiteral("180 MB/s"))) << v.status.toStdString();
}

// A slow disk: the engine reports once per 5 MB check block, 150 ms apart at 33 MB/s. Those
// gaps are work, not silences, so speed and time left still appear and are right.
TEST(ProgressStatus, SlowRunsReportingSeldomStillShowSpeedAndTimeLeft) {
    ProgressStatus status;
    Clock::time_point now{};
    FileProgress p{0, 1'000'000'000, 0, 1, "backup.img"};
    ProgressView v = status.forFiles(p, now);
    now += 800ms; // the key derivation
    for (int block = 0; block < 20; ++block) {
        now += 150ms;
        p.bytesDone += 5'000'000;
        v = status.forFiles(p, now);
    }
    EXPECT_TRUE(v.status.endsWith(QStringLiteral("33 MB/s, about 27 s left")))
        << v.status.toStdString();
}

// A batch of small and large files: each file begins with a silent key derivation, and a pause
// follows each file. The bar, the bytes and the time left are the whole batch's; the current
// file has its own line; and the time left never rises, silences included.
TEST(ProgressStatus, BatchTimeLeftNeverRisesThroughPausesAndKeyDerivations) {
    struct File {
        const char* name;
        std::uint64_t bytes;
    };
    const File files[] = {{"big.mov", 400'000'000},
                          {"my notes.txt", 300'000},
                          {"tiny.txt", 10},
                          {"second.mov", 400'000'000}};
    std::uint64_t total = 0;
    for (const File& f : files) {
        total += f.bytes;
    }
    ProgressStatus status;
    Clock::time_point now{};
    FileProgress p{0, total, 0, std::size(files), files[0].name};
    int lastLeft = -1;
    auto check = [&](const ProgressView& v) {
        const int left = secondsLeft(v);
        if (left >= 0 && lastLeft >= 0) {
            EXPECT_LE(left, lastLeft) << v.status.toStdString();
        }
        if (left >= 0) {
            lastLeft = left;
        }
    };
    for (std::size_t i = 0; i < std::size(files); ++i) {
        p.fileIndex = i;
        p.fileName = files[i].name;
        check(status.forFiles(p, now)); // the file starts
        now += 800ms;                   // its key derivation, silent
        const std::uint64_t end = p.bytesDone + files[i].bytes;
        while (p.bytesDone < end) {
            now += 10ms;
            p.bytesDone = std::min(end, p.bytesDone + 1'000'000); // 100 MB/s
            const ProgressView v = status.forFiles(p, now);
            check(v);
            EXPECT_TRUE(v.status.startsWith(QStringLiteral("File %1 of 4: %2\n")
                                                .arg(i + 1)
                                                .arg(QString::fromLatin1(files[i].name))));
            EXPECT_TRUE(v.status.contains(QStringLiteral(" of 800 MB"))) << "the batch's bytes";
        }
        now += 500ms; // the pause between files, silent
    }
    EXPECT_GE(lastLeft, 0);
    EXPECT_LE(lastLeft, 1);
}

TEST(ProgressStatus, TextRunNamesTheStage) {
    EXPECT_EQ(ProgressStatus::forText({TextStage::keyDerivation, 250'000, 500'000}, true).status,
              QStringLiteral("Deriving the keys from the password: 50%"));
    const ProgressView pass = ProgressStatus::forText({TextStage::cipherPass, 3, 4}, false);
    EXPECT_EQ(pass.permille, 750);
    EXPECT_EQ(pass.status, QStringLiteral("Decrypting the text: 75%"));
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
