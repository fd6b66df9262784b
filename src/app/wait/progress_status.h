#pragma once

#include "vextrel/file_progress.h"
#include "vextrel/text_engine.h"

#include <QString>

#include <chrono>
#include <optional>

namespace vextrel {

// What the wait screen shows of a run: the bar's position and one status line.
struct ProgressView {
    int permille = 0; // 0..1000
    QString status;
};

// Turns an engine's progress reports into what the wait screen shows. Speed and time left
// appear once a run has gone on long enough for them to mean something, and are smoothed so
// they do not jump from one report to the next.
//
// A file batch reports while bytes move (every few milliseconds on a fast disk, seldom on a
// slow one) and falls silent while it derives a file's keys or pauses between files. The speed
// is that of the moving bytes only;
// the silences are counted apart, as a cost per file, and the time left is the batch's bytes
// left at that speed plus that cost for each file still to come. So neither a pause nor a
// small file's key derivation makes the time left rise.
class ProgressStatus {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::milliseconds kSettleTime{1000};

    ProgressView forFiles(const FileProgress& progress, Clock::time_point now);
    // encrypting tells which way the cipher pass goes.
    static ProgressView forText(const TextProgress& progress, bool encrypting);

    // "1.5 GB", "820 MB", "12 kB", "5 bytes".
    static QString formatBytes(std::uint64_t bytes);
    // "45 s", "3 min 05 s", "1 h 02 min".
    static QString formatDuration(double seconds);

private:
    std::optional<Clock::time_point> start_;
    Clock::time_point lastReport_{};
    std::uint64_t lastBytes_ = 0;
    std::optional<std::size_t> lastIndex_;
    std::uint64_t fileStartBytes_ = 0;
    // Work since the last speed sample.
    double activeSeconds_ = 0;
    std::uint64_t activeBytes_ = 0;
    double bytesPerSecond_ = 0;
    bool speedKnown_ = false;
    double silentSeconds_ = 0;
    std::size_t filesStarted_ = 0;
    std::optional<double> lastLeft_;
};

} // namespace vextrel
