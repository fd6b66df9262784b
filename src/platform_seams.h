#pragma once

#include <QCoreApplication>

#include <functional>

namespace vextrel {

// The native calls a screen makes that a test must be able to answer without a person. Each
// member defaults to the real call; tests replace the ones they need.
struct PlatformSeams {
    // Ends the process with the given status. Leaving the event loop lets `main` return the
    // status after the window has been torn down in order.
    std::function<void(int status)> exitProcess = [](int status) {
        QCoreApplication::exit(status);
    };
};

} // namespace vextrel
