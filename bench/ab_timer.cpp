// Times one speed-up's A/B pairs as whole processes, for scripts/bench-mechanisms:
//   vextrel_ab_timer PAIRS NAME [--fresh-folder DIR] -- DRIVER ARG...
// Each pair runs DRIVER ARG... (the speed-up on) and DRIVER --without NAME ARG... (off), one
// right after the other, the order alternating from pair to pair, each timed from its spawn to
// its exit. Prints "median min max" of the ratios off/on over the pairs: above 1.00, the
// speed-up saves time. A pair sees the same machine, so its ratio holds where times wander.
// --fresh-folder removes DIR and makes it anew before each run, untimed.
#include "process_spawn.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

double timeRun(std::vector<char*> argv, const std::filesystem::path& fresh) {
    if (!fresh.empty()) {
        std::filesystem::remove_all(fresh);
        std::filesystem::create_directories(fresh);
    }
    argv.push_back(nullptr);
    return vextrel::bench::timeProcess(argv, "/dev/null", true);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fputs("usage: vextrel_ab_timer PAIRS NAME [--fresh-folder DIR] -- DRIVER ARG...\n",
                   stderr);
        return 2;
    }
    const int pairs = std::atoi(argv[1]);
    std::string name = argv[2];
    std::filesystem::path fresh;
    int i = 3;
    if (std::string(argv[i]) == "--fresh-folder" && i + 1 < argc) {
        fresh = argv[i + 1];
        i += 2;
    }
    if (pairs < 1 || i >= argc || std::string(argv[i]) != "--" || i + 1 >= argc) {
        return 2;
    }
    std::vector<char*> on(argv + i + 1, argv + argc);
    std::vector<char*> off = on;
    std::string without = "--without";
    off.insert(off.begin() + 1, {without.data(), name.data()});

    std::vector<double> ratios;
    for (int pair = 0; pair < pairs; ++pair) {
        double withIt = 0;
        double withoutIt = 0;
        if (pair % 2 == 0) {
            withIt = timeRun(on, fresh);
            withoutIt = timeRun(off, fresh);
        } else {
            withoutIt = timeRun(off, fresh);
            withIt = timeRun(on, fresh);
        }
        if (withIt <= 0 || withoutIt <= 0) {
            std::fprintf(stderr, "vextrel_ab_timer: a run of %s failed\n", on[0]);
            return 1;
        }
        ratios.push_back(withoutIt / withIt);
    }
    std::sort(ratios.begin(), ratios.end());
    const std::size_t n = ratios.size();
    const double median = n % 2 == 1 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    std::printf("%.3f %.3f %.3f\n", median, ratios.front(), ratios.back());
    return 0;
}
