#pragma once

#include "vextrel/file_progress.h"

#include <chrono>

namespace vextrel::cli {

// One line on standard error, redrawn in place: bytes done of the total and the current file.
class ProgressLine {
public:
    static bool stderrIsTerminal();
    void show(const FileProgress& progress);
    void finish();

private:
    bool drawn_ = false;
};

} // namespace vextrel::cli
