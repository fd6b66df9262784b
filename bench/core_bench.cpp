// Every figure is printed beside the reference measured in the same run: one bare chain of
// 250,000 SHA-512 steps done the fastest way available, on each core in turn and averaged
// (core_reference.h). Ratios hold on a noisy machine where
// absolute times do not.
#include "core_reference.h"
#include "kernels/sha512_chain.h"
#include "vextrel/gearbox.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

namespace vextrel {
namespace {

// Each iteration: one chain on each core; its time is their mean, and the fastest and the
// slowest core's are counters beside it.
void referenceChain(benchmark::State& state) {
    double fastest = 1e9;
    double slowest = 0;
    for (auto _ : state) {
        const bench::CoreReference cores = bench::referenceOnEachCore();
        state.SetIterationTime(cores.mean);
        fastest = std::min(fastest, cores.fastest);
        slowest = std::max(slowest, cores.slowest);
    }
    state.counters["fast_core_ms"] = fastest * 1e3;
    state.counters["slow_core_ms"] = slowest * 1e3;
}
BENCHMARK(referenceChain)
    ->Name("reference/chain_250000")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void streamDerivation(benchmark::State& state) {
    Gearbox g;
    const SecureBytes hash = g.basicPasswordHash(std::string_view("benchmark password"));
    const std::string seed = g.generateRandomString(64);
    for (auto _ : state) {
        SecureBytes stream = g.makeInitialCipherXorData(hash.span(), seed);
        benchmark::DoNotOptimize(stream.data());
    }
}
BENCHMARK(streamDerivation)
    ->Name("gearbox/stream_derivation")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void byteTransform(benchmark::State& state) {
    Gearbox g;
    const SecureBytes hash = g.basicPasswordHash(std::string_view("benchmark password"));
    const std::string seed = g.generateRandomString(64);
    const SubTableData sel = g.makeInitialCipherSubTableData(hash.span(), seed, kEncryptTableMode);
    const SecureBytes x = g.makeInitialCipherXorData(hash.span(), seed);
    std::vector<std::uint8_t> buffer(kStreamLength, 0x61);
    const bool forward = state.range(0) == 0;
    for (auto _ : state) {
        if (forward) {
            Gearbox::encipherRun(buffer.data(), buffer.data(), buffer.size(),
                                 sel.selectorStream.data(), x.data(), sel.tables);
        } else {
            Gearbox::decipherRun(buffer.data(), buffer.data(), buffer.size(),
                                 sel.selectorStream.data(), x.data(), sel.tables);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(byteTransform)
    ->Name("gearbox/transform_16MB")
    ->Arg(0)
    ->Arg(1)
    ->ArgName("decipher")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace vextrel

namespace vextrel {
namespace {
void chainIntoReusedBuffer(benchmark::State& state) {
    std::array<std::uint8_t, 64> start{}, key{};
    key.fill(0x42);
    std::vector<std::uint8_t> out(kStreamLength);
    for (auto _ : state) {
        deriveReversedChain(start, key, kStreamSteps, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(chainIntoReusedBuffer)
    ->Name("gearbox/chain_into_reused_buffer")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace vextrel

namespace vextrel {
namespace {
// The check-value comparison must take as long whether the values differ at their first byte,
// their last or nowhere: the three figures should agree within the noise.
void checkValueComparison(benchmark::State& state) {
    std::array<std::uint8_t, 32> stored{}, computed{};
    stored.fill(0x5A);
    computed = stored;
    if (state.range(0) >= 0) {
        computed[static_cast<std::size_t>(state.range(0))] ^= 1;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(stored);
        benchmark::DoNotOptimize(computed);
        benchmark::DoNotOptimize(Gearbox::bytesEqual(stored, computed));
    }
}
BENCHMARK(checkValueComparison)
    ->Name("gearbox/bytes_equal_32")
    ->Arg(0)
    ->Arg(31)
    ->Arg(-1)
    ->ArgName("differs_at");
} // namespace
} // namespace vextrel
