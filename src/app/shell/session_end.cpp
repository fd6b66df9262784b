/*
 * Turns SIGTERM, SIGHUP and SIGINT into a call of MyApp::endSession on the interface thread. The
 * signal handler writes one byte to a pipe, the socket notifier sees the read end become ready,
 * and its slot empties the pipe before it calls the window. The pipe and the saved handlers are
 * shared by the whole file, so only one SessionEnd may exist at a time.
 */
#include "shell/session_end.h"

#include "shell/my_app.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#endif

namespace vextrel {

#ifdef Q_OS_UNIX

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};

// The pipe from the handler to the interface thread: [0] read, [1] written.
int wakePipe[2] = {-1, -1};
std::array<struct sigaction, kSignals.size()> previous{};
std::array<bool, kSignals.size()> handled{};

// Runs in signal context, where only async-signal-safe calls such as write are allowed. errno is
// put back because the interrupted code may be about to read it.
void onSessionSignal(int /*signal*/) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
    errno = saved;
}

bool openWakePipe() {
    if (::pipe(wakePipe) != 0) {
        return false;
    }
    for (const int fd : wakePipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

} // namespace

SessionEnd::SessionEnd(MyApp& window) : window_(window) {
    if (!openWakePipe()) {
        return;
    }
    notifier_ = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // The read end is non-blocking, so the loop ends once the pipe is empty; signals that
        // arrived close together then share one call.
        while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
        }
        window_.endSession();
    });
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction current {};
        if (::sigaction(kSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = onSessionSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        handled[i] = ::sigaction(kSignals[i], &action, &previous[i]) == 0;
    }
}

SessionEnd::~SessionEnd() {
    // The handlers go back before the pipe is closed, so that no signal writes to a closed
    // descriptor.
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (handled[i]) {
            ::sigaction(kSignals[i], &previous[i], nullptr);
            handled[i] = false;
        }
    }
    if (notifier_ != nullptr) {
        delete notifier_;
        notifier_ = nullptr;
        ::close(wakePipe[0]);
        ::close(wakePipe[1]);
        wakePipe[0] = wakePipe[1] = -1;
    }
}

#else

SessionEnd::SessionEnd(MyApp& window) : window_(window) {}

SessionEnd::~SessionEnd() = default;

#endif

} // namespace vextrel
