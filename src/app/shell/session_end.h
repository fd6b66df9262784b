#pragma once

#include <QObject>

class QSocketNotifier;

namespace vextrel {

class MyApp;

// Ends the program when the session ends, as closing the window does but with nobody asked:
// SIGTERM (what a desktop sends its programs as it logs out or shuts down), SIGHUP and SIGINT
// stop a file run as its "Cancel" does, and the program ends once the run has (see
// MyApp::endSession). A signal ignored when the program started (as under nohup) stays
// ignored. The signal only wakes the interface thread, which does the rest. Destroying the
// object puts the signals' handling back as it was. Nothing on platforms without these
// signals.
class SessionEnd : public QObject {
    Q_OBJECT

public:
    explicit SessionEnd(MyApp& window);
    ~SessionEnd() override;

    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

private:
    MyApp& window_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace vextrel
