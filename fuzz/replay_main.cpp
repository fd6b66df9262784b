// Runs a fuzz target over the files of its seed corpus without libFuzzer, so the ordinary test
// run (any compiler, any sanitizer) replays every seed and every committed regression input.
#include "replay.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    return vextrel::fuzz::replayCorpus(LLVMFuzzerTestOneInput,
                                       std::span<char* const>(argv + 1, argv + argc));
}
