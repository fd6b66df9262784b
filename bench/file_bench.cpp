// Whole-file figures of the file engine, each also given as a ratio to one reference chain
// (250,000 bare SHA-512 steps) measured in the same process just before. The chains are the
// floor: one generation of 15,999,968 bytes costs at least one chain when the two kinds run
// side by side on two cores, and a small file costs at least one chain.
//
// Files live in VEXTREL_BENCH_DIR, or the system's temporary folder: about 3 GiB for a moment.
#include "core_reference.h"
#include "file_engine_tuning.h"
#include "format/file_format.h"
#include "kernels/sha512_chain.h"
#include "vextrel/file_engine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace vextrel {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kBigFile = 1ull << 30;
constexpr std::uint64_t kGenerationBytes = kStreamLength - kRenewalSeedSize;
constexpr std::size_t kSmallFiles = 12;

double referenceSeconds() {
    static const double seconds = bench::referenceOnEachCore(3).mean;
    return seconds;
}

// The bench folder with a 1 GiB input and its encrypted form, made once per process.
class BenchFiles {
public:
    static BenchFiles& get() {
        static BenchFiles files;
        return files;
    }
    ~BenchFiles() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path root() const { return root_; }
    fs::path scratch() const { return root_ / "scratch"; }
    fs::path plain() const { return root_ / "big.bin"; }
    fs::path encrypted() const { return root_ / "big.bin.vextrel"; }
    const SecureBytes& hash() const { return hash_; }

    void clearScratch() const {
        fs::remove_all(scratch());
        fs::create_directory(scratch());
    }

private:
    BenchFiles() {
        const char* dir = std::getenv("VEXTREL_BENCH_DIR");
        // A folder of this run's own: two runs on one machine must not replace each other's
        // files while they are read.
        root_ = (dir != nullptr ? fs::path(dir) : fs::temp_directory_path()) /
                ("vextrel-file-bench-" + std::to_string(std::random_device{}()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        hash_ = Gearbox().basicPasswordHash(std::string_view("benchmark password"));
        std::ofstream out(plain(), std::ios::binary);
        std::vector<char> block(1 << 20);
        std::uint32_t x = 12345;
        for (std::uint64_t done = 0; done < kBigFile; done += block.size()) {
            for (char& c : block) {
                x = x * 1664525u + 1013904223u;
                c = static_cast<char>(x >> 24);
            }
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        out.close();
        FileEngine engine;
        if (engine.chunkEncryptor(hash_.span(), plain(), encrypted()).rfind("Success", 0) != 0) {
            throw std::runtime_error("cannot prepare the encrypted bench file");
        }
    }

    fs::path root_;
    SecureBytes hash_;
};

void reportAgainstReference(benchmark::State& state, double seconds, double generations) {
    state.counters["reference_ms"] = referenceSeconds() * 1e3;
    state.counters["per_generation_ratio"] = seconds / generations / referenceSeconds();
    state.counters["goal"] = 1.20;
}

// state.range(1): with flush=1 (the product's way) each output's bytes reach the device before
// it is published; flush=0 leaves them to the system, to show what the flush costs.
void bigFile(benchmark::State& state) {
    const bool decrypt = state.range(0) == 1;
    BenchFiles& files = BenchFiles::get();
    referenceSeconds();
    FileEngineTuning tuning;
    tuning.flushToDevice = state.range(1) == 1;
    const FileEngine engine(FileEngineOptions{}, tuning);
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        files.clearScratch();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const std::string line = decrypt
                                     ? engine.chunkDecryptor(files.hash().span(), files.encrypted(),
                                                             files.scratch() / "big.bin")
                                     : engine.chunkEncryptor(files.hash().span(), files.plain(),
                                                             files.scratch() / "big.bin.vextrel");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (line.rfind("Success", 0) != 0) {
            state.SkipWithError(line.c_str());
            break;
        }
    }
    const double perRun = seconds / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigFile));
    reportAgainstReference(state, perRun, static_cast<double>(kBigFile) / kGenerationBytes);
    files.clearScratch();
}
BENCHMARK(bigFile)
    ->Name("file/1GiB")
    // The product's way, then without the flush.
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->ArgNames({"decrypt", "flush"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// A batch of small files with no pause: each file costs its two initial chains, which run
// side by side, so the time per file is measured against one chain.
void smallFiles(benchmark::State& state) {
    BenchFiles& files = BenchFiles::get();
    referenceSeconds();
    FileEngineOptions options;
    options.pauseBetweenFiles = std::chrono::milliseconds(0);
    const FileEngine engine(options);
    std::vector<fs::path> inputs;
    const fs::path folder = files.root() / "small";
    fs::create_directories(folder);
    for (std::size_t i = 0; i < kSmallFiles; ++i) {
        inputs.push_back(folder / ("note" + std::to_string(i) + ".txt"));
        std::ofstream(inputs.back()) << "a short note, number " << i << '\n';
    }
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        files.clearScratch();
        FileBatchArguments args{files.hash(), files.scratch(), inputs, "encrypt"};
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const auto lines = engine.manager(args);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(lines.data());
    }
    const double perFile = seconds / static_cast<double>(state.iterations() * kSmallFiles);
    state.counters["files"] = static_cast<double>(kSmallFiles);
    state.counters["reference_ms"] = referenceSeconds() * 1e3;
    state.counters["per_file_ratio"] = perFile / referenceSeconds();
    files.clearScratch();
}
BENCHMARK(smallFiles)
    ->Name("file/small_files_batch")
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace vextrel
