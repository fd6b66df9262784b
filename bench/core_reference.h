#pragma once

// The reference every benchmark figure is divided by: one bare chain of 250,000 SHA-512 steps,
// measured on each core this process may run on, in turn, and averaged. On a virtual machine
// the cores often run at different speeds for long stretches (here the same chain took 67 ms
// on one and 84 ms on the other, and which was which changed over an hour): a chain timed
// wherever the thread happened to be measures one core or the other by chance, and a program
// that runs on both cores is fairly compared with their mean. The cores' own figures are
// printed beside it.
#include "kernels/sha512_chain.h"
#include "vextrel/gearbox.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace vextrel::bench {

// Seconds of one reference chain on the calling thread.
inline double referenceChainSeconds() {
    std::array<std::uint8_t, 64> start{}, key{}, last{};
    key.fill(0x42);
    const auto t0 = std::chrono::steady_clock::now();
    referenceChain(start, key, kStreamSteps, last.data());
    const auto t1 = std::chrono::steady_clock::now();
    volatile std::uint8_t sink = last[0];
    (void)sink;
    return std::chrono::duration<double>(t1 - t0).count();
}

struct CoreReference {
    std::vector<double> seconds; // one figure per core, in the order of the cores
    double mean = 0;
    double fastest = 0;
    double slowest = 0;
};

// The reference chain on each core the calling thread may use, the thread pinned to each in
// turn and then given its cores back; each core's figure is the best of `tries`.
inline CoreReference referenceOnEachCore(int tries = 1) {
    const auto bestOf = [tries] {
        double best = std::numeric_limits<double>::max();
        for (int i = 0; i < tries; ++i) {
            best = std::min(best, referenceChainSeconds());
        }
        return best;
    };
    CoreReference r;
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &allowed)) {
                continue;
            }
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            if (sched_setaffinity(0, sizeof one, &one) == 0) {
                r.seconds.push_back(bestOf());
            }
        }
        sched_setaffinity(0, sizeof allowed, &allowed);
    }
#endif
    if (r.seconds.empty()) {
        r.seconds.push_back(bestOf());
    }
    r.fastest = r.seconds.front();
    r.slowest = r.seconds.front();
    double sum = 0;
    for (const double s : r.seconds) {
        sum += s;
        r.fastest = std::min(r.fastest, s);
        r.slowest = std::max(r.slowest, s);
    }
    r.mean = sum / static_cast<double>(r.seconds.size());
    return r;
}

} // namespace vextrel::bench
