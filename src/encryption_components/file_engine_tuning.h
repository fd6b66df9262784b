#pragma once

#include "format/file_format.h"
#include "io/exclusive_output_file.h"
#include "vextrel/file_engine.h"
#include "vextrel/gearbox.h"

#include <cstddef>
#include <cstdint>

namespace vextrel {

// The file engine's knobs beyond what the fronts set (FileEngineOptions). The defaults are the
// product's, and nothing of the product changes them: tests, fuzz targets and benchmarks make
// an engine with others, FileEngine(options, tuning).
struct FileEngineTuning {
    // Steps per stream generation. Anything but kStreamSteps makes files no other build reads:
    // only tests and benchmarks shorten it.
    std::size_t streamSteps = kStreamSteps;
    // The check-block size is part of the format as the stream length is: anything but
    // kCheckBlockSize makes files no other build reads; it is at least 1. The chunk size only
    // cuts the work (a file is the same whatever chunks made it); it is at least
    // kLeastChunkSize, 344 bytes, the seed field and the longest lead-in block. A smaller value
    // counts as the least. Tests and fuzzing shrink them, so that small files cross chunk and
    // check-block ends.
    std::size_t chunkSize = kChunkSize;
    std::uint64_t checkBlockSize = kCheckBlockSize;
    // Puts a fault between the engine and each output it writes (tests only); none by default.
    OutputWrapper wrapOutput;
    // Whether each output's bytes reach the device before it is published. Only benchmarks turn
    // it off, to measure what it costs.
    bool flushToDevice = true;
};

} // namespace vextrel
