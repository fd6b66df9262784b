// The text engine's figures, each as a ratio to one reference chain (250,000 bare SHA-512
// steps, on each core in turn and averaged: core_reference.h) measured in the same benchmark
// just before it: an entry derives two streams, but on
// two threads at once, so its floor is one chain and its goal is a small factor above it.
// Times are the best of the iterations, the figure least disturbed by a busy machine.
// x_pair compares with two reference chains run at the same time on two threads, which is the
// floor on this machine at this moment: when another process holds a core, x_ref climbs
// towards 2 while x_pair shows what the engine itself adds.
#include "core_reference.h"
#include "format/base64.h"
#include "kernels/sha512_chain.h"
#include "vextrel/byte_views.h"
#include "vextrel/gearbox.h"
#include "vextrel/messages.h"
#include "vextrel/text_engine.h"
#include "vextrel/utf8_text.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace vextrel {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <typename Run>
double bestSeconds(Run run) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = Clock::now();
        run();
        best = std::min(best, secondsSince(t0));
    }
    return best;
}

std::string textOf(std::size_t bytes) {
    std::string text(bytes, 'a');
    for (std::size_t i = 0; i < bytes; ++i) {
        text[i] = static_cast<char>('a' + i % 26);
    }
    return text;
}

const SecureBytes& benchHash() {
    static const SecureBytes hash = Gearbox().basicPasswordHash(std::string_view("bench pass"));
    return hash;
}

// state.range(0): plain bytes; state.range(1): 0 encrypt, 1 decrypt.
void textEntry(benchmark::State& state, double goal) {
    const std::size_t bytes = static_cast<std::size_t>(state.range(0));
    const bool decrypting = state.range(1) == 1;
    const TextEngine engine;
    const std::string plain = textOf(bytes);
    std::string input = plain;
    if (decrypting) {
        TextArguments arguments{benchHash(), plain};
        input = engine.textEncryptor(arguments).at(1);
    }
    const bench::CoreReference cores = bench::referenceOnEachCore(3);
    const double reference = cores.mean;
    const double pair = bestSeconds([] {
        std::thread other(bench::referenceChainSeconds);
        bench::referenceChainSeconds();
        other.join();
    });
    double best = 1e9;
    for (auto _ : state) {
        TextArguments arguments{benchHash(), input};
        const auto t0 = Clock::now();
        TextResult result =
            decrypting ? engine.textDecryptor(arguments) : engine.textEncryptor(arguments);
        const double seconds = secondsSince(t0);
        if (result.size() != 2 || result[0] != kVerdictSuccess) {
            state.SkipWithError("the entry failed");
            return;
        }
        benchmark::DoNotOptimize(result);
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    state.counters["ref_ms"] = reference * 1e3;
    state.counters["ref_fast_ms"] = cores.fastest * 1e3;
    state.counters["ref_slow_ms"] = cores.slowest * 1e3;
    state.counters["best_ms"] = best * 1e3;
    state.counters["x_ref"] = best / reference;
    state.counters["x_pair"] = best / pair;
    state.counters["goal"] = goal;
}

void smallText(benchmark::State& state) {
    textEntry(state, 1.05);
}
void largestText(benchmark::State& state) {
    textEntry(state, 1.6);
}

BENCHMARK(smallText)
    ->Name("text/entry_1000B")
    ->Args({1'000, 0})
    ->Args({1'000, 1})
    ->ArgNames({"bytes", "decrypt"})
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(largestText)
    ->Name("text/entry_largest")
    ->Args({static_cast<std::int64_t>(kTextMaxPlainBytes), 0})
    ->Args({static_cast<std::int64_t>(kTextMaxPlainBytes), 1})
    ->ArgNames({"bytes", "decrypt"})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The linear passes of the largest text, for reading the figures above.
void base64Pass(benchmark::State& state) {
    const std::string text = textOf(kTextMaxPlainBytes);
    const std::string encoded = encodeBase64(bytesOf(text));
    const bool decoding = state.range(0) == 1;
    for (auto _ : state) {
        if (decoding) {
            auto bytes = decodeBase64(encoded);
            benchmark::DoNotOptimize(bytes);
        } else {
            std::string out = encodeBase64(bytesOf(text));
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(base64Pass)
    ->Name("text/base64_largest")
    ->Arg(0)
    ->Arg(1)
    ->ArgName("decode")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void utf8Pass(benchmark::State& state) {
    std::string text = textOf(kTextMaxPlainBytes);
    // One multi-byte character every 64 bytes keeps the slow path in the measurement.
    for (std::size_t i = 0; i + 2 < text.size(); i += 64) {
        text.replace(i, 2, "\xc3\xa9");
    }
    for (auto _ : state) {
        bool valid = isValidUtf8(text);
        benchmark::DoNotOptimize(valid);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(utf8Pass)->Name("text/utf8_check_largest")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vextrel
