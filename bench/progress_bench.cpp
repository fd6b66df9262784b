// What showing progress costs a file run: one observer call (formatting the status line and
// emitting it towards the interface thread) timed here, against how often the engine calls it
// (at most once per report interval). The product of the two is the share of a run spent on
// progress, whatever the run's length.
#include "vextrel/file_progress.h"
#include "wait/progress_relay.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace vextrel {
namespace {

void fileObserverCall(benchmark::State& state) {
    auto relay = ProgressRelay::create();
    const FileProgressObserver observer = ProgressRelay::fileObserver(relay);
    FileProgress p{0, 3'000'000'000, 0, 2, "wedding.mov"};
    for (auto _ : state) {
        p.bytesDone += 1'000'000;
        observer(p);
    }
    const double callsPerSecond =
        1000.0 / static_cast<double>(BatchProgress::kReportInterval.count());
    // Seconds per call times calls per second, as a percentage.
    state.counters["share_of_run_percent"] = benchmark::Counter(
        1.0 / (callsPerSecond * 100.0),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(fileObserverCall)->Name("progress/file_observer_call")->UseRealTime();

} // namespace
} // namespace vextrel

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
