#pragma once

#include "vextrel/file_progress.h"
#include "vextrel/text_engine.h"
#include "wait/progress_status.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace vextrel {

class WaitScreen;

// Carries an engine's progress from the background worker to the wait screen. The observers
// it hands out run on the worker: they turn each report into a ProgressView and emit it at most
// kMaxPerSecond times a second as a queued signal, so the worker never waits on the interface
// and nothing is locked on the interface thread.
class ProgressRelay : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxPerSecond = 20;

    // The relay lives as long as the observers that use it (the worker may outlive the screen
    // that started it); it is deleted on its own thread once the last one is gone.
    static std::shared_ptr<ProgressRelay> create();

    static FileProgressObserver fileObserver(std::shared_ptr<ProgressRelay> relay);
    static TextProgressObserver textObserver(std::shared_ptr<ProgressRelay> relay, bool encrypting);

    // From now on the reports are shown in `wait` for as long as it exists; null shows them
    // nowhere. Reports emitted earlier but not yet delivered are shown there too, since they
    // reach the interface thread only once it is back in its event loop.
    void showIn(WaitScreen* wait);

signals:
    void progressed(int permille, const QString& status, const QString& measure);

private:
    ProgressRelay() = default;

    // Shared with the connection's slot, which may still run after the relay is gone.
    std::shared_ptr<QPointer<WaitScreen>> wait_ = std::make_shared<QPointer<WaitScreen>>();

    friend std::shared_ptr<ProgressRelay> connectProgress(QObject* screen);
};

// A relay whose reports reach the wait screen it is handed (see ProgressRelay::showIn), for as
// long as `screen` exists.
std::shared_ptr<ProgressRelay> connectProgress(QObject* screen);

} // namespace vextrel
