#pragma once

// Runs a fuzz target's entry over the files and folders of a corpus without libFuzzer, each
// file once, in name order: the replay programs of the ordinary test run and the one program
// scripts/fuzz-coverage measures.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

namespace vextrel::fuzz {

using FuzzEntry = int (*)(const std::uint8_t* data, std::size_t size);

// Each argument is a file or a folder of files; 1 if there is nothing to replay or a file
// cannot be read.
inline int replayCorpus(FuzzEntry entry, std::span<char* const> arguments) {
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    for (const char* argument : arguments) {
        const fs::path arg = argument;
        if (fs::is_directory(arg)) {
            for (const auto& item : fs::directory_iterator(arg)) {
                if (item.is_regular_file()) {
                    inputs.push_back(item.path());
                }
            }
        } else {
            inputs.push_back(arg);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs to replay\n");
        return 1;
    }
    for (const fs::path& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", input.string().c_str());
            return 1;
        }
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>()};
        std::printf("%s (%zu bytes)\n", input.filename().string().c_str(), bytes.size());
        std::fflush(stdout);
        // A copy of exactly the input's length, so ASan sees any read past its end.
        std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        entry(data.data(), data.size());
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return 0;
}

} // namespace vextrel::fuzz
