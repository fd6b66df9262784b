#pragma once

// How a thread waits for another in the engine: one pause, and one way to spin, then sleep.
// Threads here hand each other work within microseconds; waking a sleeping thread can keep it
// off its core for milliseconds on a virtual machine, so a wait spins first, for as long as its
// caller knows the answer usually takes, and only then sleeps.

#include <chrono>

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace vextrel {

// Tells the processor this thread spins on a value another thread will change, so the spin
// takes less of the core (and of its sibling hyperthread).
inline void spinPause() noexcept {
#if defined(__x86_64__) || defined(_M_X64)
    _mm_pause();
#endif
}

// Waits until ready() is true. For spinFor it spins (the clock is read once every 64 turns);
// after that it calls sleep() each turn, which either blocks until ready() may have turned
// true and returns true (a wait on a condition variable whose notifier changes what ready()
// reads under the same mutex), or returns false to give up. Returns whether ready() came true.
template <typename Ready, typename Sleep>
bool spinThenSleep(Ready&& ready, std::chrono::steady_clock::duration spinFor, Sleep&& sleep) {
    const auto sleepAfter = std::chrono::steady_clock::now() + spinFor;
    bool spinning = true;
    for (unsigned turn = 1; !ready(); ++turn) {
        if (spinning && turn % 64 == 0 && std::chrono::steady_clock::now() > sleepAfter) {
            spinning = false;
        }
        if (!spinning && !sleep()) {
            return ready();
        }
        spinPause();
    }
    return true;
}

} // namespace vextrel
