#pragma once

#include <string>
#include <vector>

namespace vextrel::cli {

enum ExitStatus : int {
    kExitSuccess = 0,
    kExitEngineFailure = 1,
    kExitUsage = 2,
    kExitCheckMismatch = 3,
};

// Runs one command line (without the program name) and returns the exit status.
int run(const std::vector<std::string>& args);

} // namespace vextrel::cli
