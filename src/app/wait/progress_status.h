#pragma once

#include "vextrel/file_progress.h"
#include "vextrel/text_engine.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

namespace vextrel {

// What the wait screen shows of a run: the bar's position, one status line, and what the bar
// measures (its name for assistive technology).
struct ProgressView {
    int permille = 0; // 0..1000
    QString status;
    QString measure;
};

// Turns an engine's progress reports into what the wait screen shows.
//
// The speed is the bytes actually done over the last kWindow of the clock, whatever the engine's
// rhythm: a busy machine delivers its bytes in bursts with silences between them, and only the
// clock tells how fast they really come. The time left is the bytes left at the pace of the
// same window, plus, for every file still to start, what starting a file has cost so far (the
// pause between files and its key derivation, when no bytes move); so it follows a slowdown
// within the window, and never reads 0 while anything is left to do.
class ProgressStatus {
public:
    using Clock = std::chrono::steady_clock;

    // Speed and time left appear once bytes have moved for this long.
    static constexpr std::chrono::milliseconds kSettleTime{1000};
    static constexpr std::chrono::seconds kWindow{8};

    ProgressView forFiles(const FileProgress& progress, Clock::time_point now);
    // encrypting tells which way the cipher pass goes.
    static ProgressView forText(const TextProgress& progress, bool encrypting);

    // "1.5 GB", "820 MB", "12 kB", "5 bytes".
    static QString formatBytes(std::uint64_t bytes);
    // "45 s", "3 min 05 s", "1 h 02 min".
    static QString formatDuration(double seconds);

private:
    // The running totals at one moment: bytes done by the cipher work (not those counted done
    // when an input was skipped) and the seconds spent on them (not on starting files).
    struct Sample {
        Clock::time_point at;
        std::uint64_t workBytes = 0;
        double workSeconds = 0;
    };

    void track(const FileProgress& progress, Clock::time_point now);
    std::optional<double> secondsLeft(const FileProgress& progress, Clock::time_point now,
                                      double bytesPerWorkSecond) const;

    std::optional<Clock::time_point> start_;
    Clock::time_point lastReport_{};
    std::uint64_t lastBytes_ = 0;
    std::size_t fileIndex_ = 0;
    // Whether bytes of the current file have moved yet; until then the file is starting.
    bool fileMoving_ = false;
    // When the current stretch of starting began: the last report in which bytes moved.
    Clock::time_point startingSince_{};

    std::uint64_t workBytes_ = 0;
    double workSeconds_ = 0;
    double startingSeconds_ = 0;
    std::size_t filesStarted_ = 0;
    // From the first report in which bytes moved; older samples leave as the window moves.
    std::deque<Sample> window_;
};

} // namespace vextrel
