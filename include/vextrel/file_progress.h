#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vextrel {

// Where a file batch stands, for a progress display.
struct FileProgress {
    std::uint64_t bytesDone = 0;  // input bytes handled so far, skipped inputs included
    std::uint64_t bytesTotal = 0; // lengths of all inputs that were files when the batch began
    std::size_t fileIndex = 0;    // the input being handled, counted from 0
    std::size_t fileCount = 0;
    std::string fileName; // its file name, UTF-8
};

// Called on the thread that runs the batch, at most once per kReportInterval, and once more
// when the batch ends. It must not throw.
using FileProgressObserver = std::function<void(const FileProgress&)>;

// Keeps the running tally of a batch and throttles the reports.
class BatchProgress {
public:
    static constexpr std::chrono::milliseconds kReportInterval{10};

    BatchProgress(const FileProgressObserver& observer, std::uint64_t bytesTotal,
                  std::size_t fileCount);

    void startFile(std::size_t index, std::string fileName, std::uint64_t fileBytes);
    void advance(std::uint64_t bytes);
    // Counts whatever the current input has left as done (a skipped or failed input).
    void finishFile();
    void finishBatch();

private:
    void report(bool always);

    const FileProgressObserver& observer_;
    FileProgress state_;
    std::uint64_t fileEnd_ = 0;
    std::chrono::steady_clock::time_point lastReport_{};
};

} // namespace vextrel
