// Times whole processes against the reference chain measured in the same run, for the
// whole-process rows of make bench (scripts/bench-process):
//   vextrel_process_timer RUNS [--stdin FILE] [--fresh-folder DIR] -- COMMAND [ARG ...]
// Each of RUNS rounds measures the reference chain (250,000 bare SHA-512 steps) on each core in
// turn, the mean of which is "one chain" (core_reference.h), and then two at once on two threads
// (the floor of a run that derives two streams side by side at that moment; on a busy machine it
// climbs towards two chains), then starts COMMAND with posix_spawn, its standard input from FILE
// (or empty), its output thrown away, and times it from the spawn to its exit. The process is
// timed, not the way it is started: a shell's fork of itself costs some 1.5 ms on a virtual machine
// and belongs to no program. A round sets the process against chains measured moments before it on
// the same cores, so its ratio holds where times wander. Prints "process-ms ratio-to-chain chain-ms
// ratio-to-pair fastest-core-ms slowest-core-ms", each the median over the rounds.
// --fresh-folder removes DIR and makes it anew before each run, untimed.
// --floor PROGRAM also times the floor process (floor_process.cpp) in each round, right before
// or right after COMMAND (alternately), and adds "floor-ms ratio-to-floor-process" to the line:
// the yardstick for whole processes, since it pays the same start and end.
#include "core_reference.h"
#include "kernels/sha512_chain.h"
#include "process_spawn.h"
#include "vextrel/gearbox.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

template <typename Run>
double milliseconds(Run run) {
    const auto t0 = Clock::now();
    run();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int usage() {
    std::fputs("usage: vextrel_process_timer RUNS [--stdin FILE] [--fresh-folder DIR] [--floor "
               "PROGRAM] -- COMMAND [ARG ...]\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        return usage();
    }
    const int runs = std::atoi(argv[1]);
    const char* input = "/dev/null";
    std::filesystem::path fresh;
    char* floorProgram = nullptr;
    int i = 2;
    for (; i < argc && std::string(argv[i]) != "--"; ++i) {
        const std::string option = argv[i];
        if (option == "--stdin" && i + 1 < argc) {
            input = argv[++i];
        } else if (option == "--fresh-folder" && i + 1 < argc) {
            fresh = argv[++i];
        } else if (option == "--floor" && i + 1 < argc) {
            floorProgram = argv[++i];
        } else {
            return usage();
        }
    }
    if (runs < 1 || i + 1 >= argc) {
        return usage();
    }
    std::vector<char*> command(argv + i + 1, argv + argc);
    command.push_back(nullptr);

    std::vector<char*> floorCommand = {floorProgram, nullptr};
    std::vector<double> process, ratio, chain, pairRatio, fastest, slowest, floorMs, floorRatio;
    for (int run = 0; run < runs; ++run) {
        const vextrel::bench::CoreReference cores = vextrel::bench::referenceOnEachCore();
        const double single = cores.mean * 1e3;
        fastest.push_back(cores.fastest * 1e3);
        slowest.push_back(cores.slowest * 1e3);
        const double pair = milliseconds([] {
            std::thread other(vextrel::bench::referenceChainSeconds);
            vextrel::bench::referenceChainSeconds();
            other.join();
        });
        if (!fresh.empty()) {
            std::filesystem::remove_all(fresh);
            std::filesystem::create_directories(fresh);
        }
        double floor = 0;
        const bool floorFirst = run % 2 == 0;
        if (floorProgram != nullptr && floorFirst) {
            floor = vextrel::bench::timeProcess(floorCommand, "/dev/null");
        }
        const double ms = vextrel::bench::timeProcess(command, input);
        if (floorProgram != nullptr && !floorFirst) {
            floor = vextrel::bench::timeProcess(floorCommand, "/dev/null");
        }
        if (ms < 0 || floor < 0) {
            std::fprintf(stderr, "vextrel_process_timer: %s failed\n",
                         ms < 0 ? command[0] : floorProgram);
            return 1;
        }
        if (floorProgram != nullptr) {
            floorMs.push_back(floor);
            floorRatio.push_back(ms / floor);
        }
        process.push_back(ms);
        ratio.push_back(ms / single);
        chain.push_back(single);
        pairRatio.push_back(ms / pair);
    }
    std::printf("%.1f %.3f %.1f %.3f %.1f %.1f", median(process), median(ratio), median(chain),
                median(pairRatio), median(fastest), median(slowest));
    if (floorProgram != nullptr) {
        std::printf(" %.1f %.3f", median(floorMs), median(floorRatio));
    }
    std::printf("\n");
    return 0;
}
