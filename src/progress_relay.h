#pragma once

#include "file_progress.h"
#include "progress_status.h"
#include "text_engine.h"

#include <QObject>

#include <memory>

namespace vextrel {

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

signals:
    void progressed(int permille, const QString& status);

private:
    ProgressRelay() = default;
};

// A relay whose reports are shown in the open wait screen, for as long as `screen` exists.
std::shared_ptr<ProgressRelay> connectProgress(QObject* screen);

} // namespace vextrel
