#include "stop_request.h"

#include <atomic>
#include <cstddef>
#include <iterator>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <csignal>
#endif

namespace vextrel::cli {
namespace {

// Set from a signal handler (or the console's control thread): lock-free, nothing else.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

#ifdef _WIN32

BOOL WINAPI onConsoleControl(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        stopRequested.store(true);
        return TRUE;
    }
    return FALSE;
}

#else

// Ctrl-C, SIGTERM, and SIGHUP for a terminal closed under the run.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[std::size(kStopSignals)]{};

void onSignal(int) {
    stopRequested.store(true);
}

#endif

} // namespace

StopOnSignal::StopOnSignal() {
    stopRequested.store(false);
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        sigaction(kStopSignals[i], nullptr, &previousActions[i]);
        // A signal the run was started to ignore stays ignored: under nohup, a closed terminal
        // must not stop the batch.
        if (previousActions[i].sa_handler != SIG_IGN) {
            sigaction(kStopSignals[i], &action, nullptr);
        }
    }
#endif
}

StopOnSignal::~StopOnSignal() {
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleControl, FALSE);
#else
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        sigaction(kStopSignals[i], &previousActions[i], nullptr);
    }
#endif
}

bool StopOnSignal::requested() {
    return stopRequested.load();
}

} // namespace vextrel::cli
