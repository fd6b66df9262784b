/*
 * Keeps one running byte count for a batch and hands it to the observer, holding back reports that
 * follow too closely, except the last one.
 */
#include "vextrel/file_progress.h"

#include <algorithm>

namespace vextrel {

BatchProgress::BatchProgress(const FileProgressObserver& observer, std::uint64_t bytesTotal,
                             std::size_t fileCount)
    : observer_(observer) {
    state_.bytesTotal = bytesTotal;
    state_.fileCount = fileCount;
}

void BatchProgress::startFile(std::size_t index, std::string fileName, std::uint64_t fileBytes) {
    state_.fileIndex = index;
    state_.fileName = std::move(fileName);
    // With 90 of 100 bytes done, a file now 20 bytes long ends at 100, not 110.
    fileEnd_ = std::min(state_.bytesDone + fileBytes, state_.bytesTotal);
    report(false);
}

void BatchProgress::advance(std::uint64_t bytes) {
    state_.bytesDone = std::min(state_.bytesDone + bytes, fileEnd_);
    report(false);
}

void BatchProgress::finishFile() {
    // Jumps to the file's end even if little or none of it was processed.
    state_.bytesDone = std::max(state_.bytesDone, fileEnd_);
    report(false);
}

void BatchProgress::finishBatch() {
    state_.bytesDone = state_.bytesTotal;
    report(true);
}

void BatchProgress::report(bool always) {
    if (!observer_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!always && lastReport_ != std::chrono::steady_clock::time_point{} &&
        now - lastReport_ < kReportInterval) {
        return;
    }
    lastReport_ = now;
    observer_(state_);
}

} // namespace vextrel
