#pragma once

#include <QFutureWatcher>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <utility>

namespace vextrel {

// The threads every engine run uses, owned by the application object (whose end waits for a
// run still under way). Not Qt's global pool: the interface splits large paint fills across
// that one and waits for them, so an engine holding its threads for seconds would stall the
// drawing of the wait screen on a machine with few cores.
QThreadPool* engineThreadPool();

// Whether an engine run is still going on a worker: when the window has closed, only a text run
// can be, and the program ends without waiting for it.
bool engineRunUnderway();

// The one-shot background worker of the work screens. `work` runs once on the thread pool; it
// must own everything it touches (copies of the engine and of the argument list), so nothing
// is shared with the screen while it runs. Its result comes back on the interface thread:
// `onResult` runs there unless `screen` has been destroyed meanwhile, in which case the result
// is dropped and the screen is left alone.
//
// A worker that cannot be started, that throws, or that ends without a result hands
// `failure` to `onResult` instead. That hand-over is always queued, never made from inside this
// call, so the caller can set its busy state right after starting and still see the result
// arrive after it.
template <typename Result>
void startEngineRun(QObject* screen, std::function<Result()> work, Result failure,
                    std::function<void(Result)> onResult) {
    QPointer<QObject> guard(screen);
    auto deliver = [guard, onResult](Result result) {
        if (guard != nullptr) {
            onResult(std::move(result));
        }
    };
    try {
        // A child of the screen: a dropped screen takes the watcher with it, and with it the
        // hand-over of the result.
        auto* watcher = new QFutureWatcher<Result>(screen);
        QObject::connect(watcher, &QFutureWatcher<Result>::finished, watcher,
                         [watcher, failure, deliver] {
                             watcher->deleteLater();
                             Result result = failure;
                             try {
                                 const QFuture<Result> future = watcher->future();
                                 if (future.resultCount() > 0) {
                                     result = future.result();
                                 }
                             } catch (...) {
                                 // The worker threw: the caller gets the failure result.
                             }
                             deliver(std::move(result));
                         });
        watcher->setFuture(
            QtConcurrent::run(engineThreadPool(), [work = std::move(work)] { return work(); }));
    } catch (...) {
        QMetaObject::invokeMethod(
            screen, [deliver, failure] { deliver(failure); }, Qt::QueuedConnection);
    }
}

} // namespace vextrel
