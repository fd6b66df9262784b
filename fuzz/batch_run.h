#pragma once

// The batch target's run: the engine built with the scenario's options, a progress observer the
// oracle checks, a cancel, and a wrapper around each output that brings the scenario's
// disruption about; then manager() or verifier() over the inputs, with the fault point armed.

#include "batch_oracle.h"
#include "batch_scenario.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vextrel::fuzz::batch {

// What the wrapper around the outputs saw, per final path of an output.
struct OutputLog {
    std::map<fs::path, std::vector<std::uint8_t>> inputAtCreation;
    std::set<fs::path> faulted;
    std::set<fs::path> inputChanged;
    std::set<fs::path> changedInputs;                    // by input path
    std::map<fs::path, std::vector<std::uint8_t>> taken; // files that took a final name
    std::optional<fs::path> folderMovedDuring;
};

struct Outcome {
    std::vector<std::string> lines;
    bool systemFault = false; // a call failed at the fault point
    ProgressSeen progress;
    std::shared_ptr<OutputLog> log;
    fs::path movedFolder; // where the write folder goes if it is moved
};

Outcome runBatch(const Scenario& scenario, const Setting& setting, const Before& before);

} // namespace vextrel::fuzz::batch
