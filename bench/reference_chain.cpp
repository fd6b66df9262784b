// Runs one reference chain (250,000 bare SHA-512 steps), then two at once on two threads, and
// prints how long each took in milliseconds: "single pair". The whole-process measurements run
// it between the processes they time, so each process is set against chains measured moments
// before it on the same cores. The pair is the floor of a run that derives two streams side by
// side at this moment: on a busy machine it climbs towards two chains.
#include "vextrel/gearbox.h"
#include "vextrel/sha512_chain.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

namespace {

void oneChain(std::uint8_t seed) {
    std::array<std::uint8_t, 64> start{}, key{}, last{};
    start.fill(seed);
    key.fill(0x42);
    vextrel::referenceChain(start, key, vextrel::kStreamSteps, last.data());
}

template <typename Run>
double milliseconds(Run run) {
    const auto t0 = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main() {
    const double single = milliseconds([] { oneChain(0); });
    const double pair = milliseconds([] {
        std::thread other(oneChain, 1);
        oneChain(2);
        other.join();
    });
    std::printf("%.3f %.3f\n", single, pair);
    return 0;
}
