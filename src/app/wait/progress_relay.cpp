/*
 * Passes progress from a worker thread to the wait screen through a queued signal. Each observer
 * holds its throttle, and for files its speed estimate, in shared state, so copies of one observer
 * carry on the same count. The slot finds its target through a shared QPointer, which showIn sets
 * and which turns null when the wait screen is deleted.
 */
#include "wait/progress_relay.h"

#include "wait/wait_screen.h"

namespace vextrel {
namespace {

// 1000 / 20 gives 50 ms: after a report sent at 0 ms, one at 30 ms is dropped and one at 50 ms
// goes out.
constexpr auto kMinGap = std::chrono::milliseconds(1000 / ProgressRelay::kMaxPerSecond);

// Throttles on the worker: the first report, the last one and one per kMinGap go out.
class Throttle {
public:
    bool due(bool final) {
        const auto now = ProgressStatus::Clock::now();
        // A final report ignores the gap, since no later one would correct a bar left short of its
        // end.
        if (!final && sent_ && now - last_ < kMinGap) {
            return false;
        }
        sent_ = true;
        last_ = now;
        return true;
    }

private:
    bool sent_ = false;
    ProgressStatus::Clock::time_point last_{};
};

} // namespace

std::shared_ptr<ProgressRelay> ProgressRelay::create() {
    return std::shared_ptr<ProgressRelay>(new ProgressRelay,
                                          [](ProgressRelay* relay) { relay->deleteLater(); });
}

FileProgressObserver ProgressRelay::fileObserver(std::shared_ptr<ProgressRelay> relay) {
    auto status = std::make_shared<ProgressStatus>();
    auto throttle = std::make_shared<Throttle>();
    return [relay, status, throttle](const FileProgress& p) {
        const auto now = ProgressStatus::Clock::now();
        // Every report feeds the speed estimate; only some reach the screen.
        const ProgressView view = status->forFiles(p, now);
        // Full bytes alone do not end a batch: with 3 files, an empty last one leaves them
        // complete at index 1, and only index 2 passes as final.
        if (throttle->due(p.bytesDone >= p.bytesTotal && p.fileIndex + 1 >= p.fileCount)) {
            emit relay->progressed(view.permille, view.status, view.measure);
        }
    };
}

TextProgressObserver ProgressRelay::textObserver(std::shared_ptr<ProgressRelay> relay,
                                                 bool encrypting) {
    auto throttle = std::make_shared<Throttle>();
    return [relay, throttle, encrypting](const TextProgress& p) {
        if (throttle->due(p.done >= p.total)) {
            const ProgressView view = ProgressStatus::forText(p, encrypting);
            emit relay->progressed(view.permille, view.status, view.measure);
        }
    };
}

void ProgressRelay::showIn(WaitScreen* wait) {
    *wait_ = wait;
}

std::shared_ptr<ProgressRelay> connectProgress(QObject* screen) {
    auto relay = ProgressRelay::create();
    QObject::connect(
        relay.get(), &ProgressRelay::progressed, screen,
        [target = relay->wait_](int permille, const QString& status, const QString& measure) {
            if (WaitScreen* wait = *target) {
                wait->showProgress(permille, status, measure);
            }
        },
        Qt::QueuedConnection);
    return relay;
}

} // namespace vextrel
