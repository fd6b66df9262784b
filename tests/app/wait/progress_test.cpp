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

TEST(ProgressStatus, FileRunShowsSpeedAndTimeLeftOnceSettledAndSmoothed) {
    ProgressStatus status;
    const Clock::time_point t0{};
    FileProgress p{0, 1'000'000'000, 1, 3, "holiday.mov"};
    ProgressView v = status.forFiles(p, t0);
    EXPECT_EQ(v.permille, 0);
    EXPECT_EQ(v.status, QStringLiteral("File 2 of 3: holiday.mov\n0 bytes of 1.00 GB"));

    // 100 MB/s for half a second: not settled yet, so no speed.
    p.bytesDone = 50'000'000;
    v = status.forFiles(p, t0 + 500ms);
    EXPECT_FALSE(v.status.contains(QStringLiteral("/s")));
    p.bytesDone = 100'000'000;
    v = status.forFiles(p, t0 + 1000ms);
    EXPECT_EQ(v.permille, 100);
    EXPECT_TRUE(v.status.endsWith(QStringLiteral("100 MB/s, about 9 s left")))
        << v.status.toStdString();

    // One burst five times faster moves the estimate only part of the way.
    p.bytesDone = 350'000'000;
    v = status.forFiles(p, t0 + 1500ms);
    EXPECT_TRUE(v.status.contains(QStringLiteral("180 MB/s"))) << v.status.toStdString();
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
