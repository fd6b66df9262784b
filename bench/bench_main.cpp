// Runs every benchmark, then prints each one's time as a ratio to the reference chain measured
// in the same run. Shared machines make absolute times wander; ratios to a reference taken
// minutes apart on the same cores do not.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Prints the usual console rows as runs arrive but keeps a copy of each, since the ratios need the
// reference time, which is certain only once all runs are over.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions the library also reports aggregates such as mean and stddev; of
            // these only the median gets a row.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") {
                continue;
            }
            // The multipliers are units per second, so 5,000,000 ns becomes 5,000,000 * 1e3 / 1e9
            // = 5 ms.
            const double ms = run.GetAdjustedRealTime() *
                              benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                              benchmark::GetTimeUnitMultiplier(run.time_unit);
            const std::string name = run.benchmark_name();
            if (name.rfind("reference/", 0) == 0) {
                // The last matching run wins; with repetitions that is the median, reported after
                // the single runs.
                referenceMs_ = ms;
            }
            results_.push_back({name, ms, bytesPerSecond(run)});
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-58s %12s %10s %10s\n", "benchmark", "ms", "x chain", "MB/s");
        for (const Result& r : results_) {
            // Without a reference run, for instance when a filter leaves it out, the ratio prints
            // as 0.000.
            std::printf("%-58s %12.2f %10.3f", r.name.c_str(), r.ms,
                        referenceMs_ > 0 ? r.ms / referenceMs_ : 0.0);
            if (r.mbPerSecond > 0) {
                std::printf(" %10.1f", r.mbPerSecond);
            }
            std::printf("\n");
        }
        std::printf("x chain: time divided by one reference chain of 250,000 SHA-512 steps, the "
                    "mean of one on each core (%.2f ms in this run)\n",
                    referenceMs_);
    }

private:
    struct Result {
        std::string name;
        double ms;
        double mbPerSecond;
    };

    // The counter exists only for benchmarks that set their bytes processed; 0 makes Finalize
    // leave the column out. Decimal megabytes: 1.6e9 bytes per second gives 1600.
    static double bytesPerSecond(const Run& run) {
        const auto it = run.counters.find("bytes_per_second");
        return it == run.counters.end() ? 0.0 : it->second.value / 1e6;
    }

    std::vector<Result> results_;
    double referenceMs_ = 0;
};

} // namespace

// The processor: every run says which one its figures come from.
void printProcessor() {
    std::string model = "unknown processor";
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("model name", 0) == 0) {
            // Skips the colon and the space after it; the first processor listed speaks for all.
            model = line.substr(line.find(':') + 2);
            break;
        }
    }
    std::printf("processor: %s\n\n", model.c_str());
    std::fflush(stdout);
}

int main(int argc, char** argv) {
    // Takes the library's own flags out of argv first, so whatever remains is reported as
    // unrecognized.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    printProcessor();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
