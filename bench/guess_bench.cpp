// What one guess at a password costs someone who holds a ciphertext: the password hash, then
// both chains of the message (every step of each, though only their last digests are read),
// on one core, one chain after the other. The strength estimate's bands rest on
// this cost (password_strength.h); the figure here is one core's rate, printed beside the rate
// the bands assume for a farm of graphics cards.
#include "kernels/sha512_chain.h"
#include "vextrel/gearbox.h"
#include "vextrel/password_strength.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace vextrel {
namespace {

void guessOnOneCore(benchmark::State& state) {
    const Gearbox gearbox;
    std::array<std::uint8_t, 64> startA{}, startB{};
    startB.fill(0x01);
    std::array<std::uint8_t, 64> lastA{}, lastB{};
    for (auto _ : state) {
        const SecureBytes hash = gearbox.basicPasswordHash(std::string_view("a guess at it"));
        deriveReversedChain(startA, hash.span(), kStreamSteps, lastA.data(), nullptr, 1);
        deriveReversedChain(startB, hash.span(), kStreamSteps, lastB.data(), nullptr, 1);
        benchmark::DoNotOptimize(lastA.data());
        benchmark::DoNotOptimize(lastB.data());
    }
    state.counters["guesses_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // One graphics card as the bands assume it, in cores like this one.
    state.counters["assumed_card_in_cores"] = benchmark::Counter(
        static_cast<double>(state.iterations()) / kAssumedGuessesPerSecond * kAssumedGraphicsCards,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(guessOnOneCore)
    ->Name("attacker/guess_on_one_core")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace vextrel
