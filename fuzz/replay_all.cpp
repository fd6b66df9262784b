// Every fuzz target in one program: fuzz_all_replay TARGET FILE_OR_FOLDER... replays inputs
// through the named target's entry. scripts/fuzz-coverage measures the engines through it: one
// program holds each engine function once, so each counts once, whichever targets reach it.
// Each target's source is compiled here with its entry renamed to vextrel_fuzz_<target>
// (fuzz/CMakeLists.txt); fuzz_entries.inc, written by CMake from fuzz/targets, lists them.
#include "replay.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#define VEXTREL_FUZZ_ENTRY(name)                                                                   \
    extern "C" int vextrel_fuzz_##name(const std::uint8_t* data, std::size_t size);
#include "fuzz_entries.inc"
#undef VEXTREL_FUZZ_ENTRY

namespace {

struct Target {
    std::string_view name;
    vextrel::fuzz::FuzzEntry entry;
};

constexpr Target kTargets[] = {
#define VEXTREL_FUZZ_ENTRY(name) {#name, vextrel_fuzz_##name},
#include "fuzz_entries.inc"
#undef VEXTREL_FUZZ_ENTRY
};

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2) {
        for (const Target& target : kTargets) {
            if (target.name == argv[1]) {
                return vextrel::fuzz::replayCorpus(target.entry,
                                                   std::span<char* const>(argv + 2, argv + argc));
            }
        }
    }
    std::fprintf(stderr, "usage: fuzz_all_replay TARGET FILE_OR_FOLDER...; targets:");
    for (const Target& target : kTargets) {
        std::fprintf(stderr, " %.*s", static_cast<int>(target.name.size()), target.name.data());
    }
    std::fprintf(stderr, "\n");
    return 2;
}
