#pragma once

namespace vextrel::cli {

// Ctrl-C (SIGINT), SIGTERM and SIGHUP (the terminal closed) during a file batch: the first one
// asks the batch to stop, which it does within a second, removing the output under way and
// reporting every input not finished. A signal ignored when the program started (nohup) stays
// ignored; outside a batch the signals keep their usual effect.
class StopOnSignal {
public:
    StopOnSignal();
    ~StopOnSignal();
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

    static bool requested();
};

} // namespace vextrel::cli
