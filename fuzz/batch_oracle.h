#pragma once

// The batch target's oracle: what it notes before the run, what it checks while the engine runs
// (progress, the arguments given back spent) and what must hold afterwards. Every line is one
// its input allows, given what came before, and the folders hold only what the lines report:
// nothing overwritten or written through a link, no unfinished output but one its line names,
// every output reported written there, complete and its owner's alone.

#include "batch_scenario.h"
#include "vextrel/file_engine.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vextrel::fuzz::batch {

struct Outcome;

// What the inputs were before the batch.
struct Before {
    std::vector<std::string> refusals; // per input, the line its own checks gave it, or empty
    std::map<fs::path, std::vector<std::uint8_t>> inputs; // the inputs that were files
    std::uint64_t bytesTotal = 0;
};

Before recordBefore(const Setting& setting, Mode mode);

// The observer's side: bytes done never go back and never pass the total.
struct ProgressSeen {
    std::uint64_t lastDone = 0;
    bool finalReport = false;
};

void checkProgress(const FileProgress& p, std::uint64_t bytesTotal, std::size_t fileCount,
                   ProgressSeen& seen);

// The arguments come back spent: lists emptied, the password hash wiped.
void checkSpent(const FileVerifyArguments& arguments);
void checkSpent(const FileBatchArguments& arguments);

// The lines and the folders once the batch is over; setup decrypts the outputs written. The
// folders are removed.
void checkAfter(const Scenario& scenario, const Setting& setting, Before& before,
                const Outcome& outcome, const FileEngine& setup);

} // namespace vextrel::fuzz::batch
