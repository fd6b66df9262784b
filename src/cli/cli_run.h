#pragma once

#include <string>
#include <vector>

namespace vextrel::cli {

enum ExitStatus : int {
    kExitSuccess = 0,
    kExitEngineFailure = 1,
    kExitUsage = 2,
    kExitCheckMismatch = 3,
    // A file batch whose every "*" line is a target that was already there before the work: a
    // run again after an interruption, with nothing new to write.
    kExitAlreadyThere = 4,
};

// The exit status of a file batch from its result lines.
int fileBatchStatus(const std::vector<std::string>& lines);

// Runs one command line (without the program name) and returns the exit status.
int run(const std::vector<std::string>& args);

} // namespace vextrel::cli
