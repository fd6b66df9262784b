#include "wait/progress_status.h"

#include "vextrel/file_engine.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace vextrel {
namespace {

int permilleOf(std::uint64_t done, std::uint64_t total) {
    if (total == 0) {
        return 0;
    }
    const double share = static_cast<double>(std::min(done, total)) / static_cast<double>(total);
    return static_cast<int>(std::floor(share * 1000.0));
}

// Weight of the newest speed sample: high enough to follow a real change (a slow disk, a
// small file) within a few seconds, low enough to hide the rhythm of chunk writes.
constexpr double kSmoothing = 0.2;
constexpr auto kMinSampleGap = std::chrono::milliseconds(200);
// How far above the countdown a new estimate must be to count as a real slowdown.
constexpr double kSlowdownFactor = 1.25;
constexpr double kSlowdownSeconds = 2.0;

} // namespace

QString ProgressStatus::formatBytes(std::uint64_t bytes) {
    const double b = static_cast<double>(bytes);
    if (bytes < 1000) {
        return QStringLiteral("%1 bytes").arg(bytes);
    }
    if (b < 1e6) {
        return QStringLiteral("%1 kB").arg(b / 1e3, 0, 'f', 0);
    }
    if (b < 1e9) {
        return QStringLiteral("%1 MB").arg(b / 1e6, 0, 'f', b < 1e7 ? 1 : 0);
    }
    return QStringLiteral("%1 GB").arg(b / 1e9, 0, 'f', b < 1e10 ? 2 : 1);
}

QString ProgressStatus::formatDuration(double seconds) {
    // A hair over a whole second, left by adding up times, is that second.
    const auto s = static_cast<long long>(std::ceil(std::max(0.0, seconds) - 1e-6));
    if (s < 60) {
        return QStringLiteral("%1 s").arg(s);
    }
    if (s < 3600) {
        return QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("%1 h %2 min")
        .arg(s / 3600)
        .arg((s % 3600) / 60, 2, 10, QLatin1Char('0'));
}

ProgressView ProgressStatus::forFiles(const FileProgress& p, Clock::time_point now) {
    if (!start_) {
        start_ = now;
    } else {
        const auto gap = now - lastReport_;
        const double seconds = std::chrono::duration<double>(gap).count();
        const std::uint64_t moved = p.bytesDone >= lastBytes_ ? p.bytesDone - lastBytes_ : 0;
        // Bytes that moved within one file, after its first report with bytes, are work however
        // long the gap (a slow disk reports seldom); the gap that starts a file or brings its
        // first bytes holds the pause and the key derivation.
        const bool silent =
            p.fileIndex != lastIndex_ || moved == 0 || lastBytes_ == fileStartBytes_;
        if (silent) {
            silentSeconds_ += seconds;
        } else {
            activeSeconds_ += seconds;
            activeBytes_ += moved;
        }
        if (activeSeconds_ >= std::chrono::duration<double>(kMinSampleGap).count()) {
            const double sample = static_cast<double>(activeBytes_) / activeSeconds_;
            bytesPerSecond_ =
                speedKnown_ ? kSmoothing * sample + (1 - kSmoothing) * bytesPerSecond_ : sample;
            speedKnown_ = true;
            activeSeconds_ = 0;
            activeBytes_ = 0;
        }
    }
    const double sinceLast =
        start_ == now ? 0 : std::chrono::duration<double>(now - lastReport_).count();
    if (!lastIndex_ || p.fileIndex != *lastIndex_) {
        fileStartBytes_ = p.bytesDone;
    }
    lastIndex_ = p.fileIndex;
    lastReport_ = now;
    lastBytes_ = p.bytesDone;
    filesStarted_ = std::max(filesStarted_, p.fileIndex + 1);

    ProgressView view;
    view.permille = permilleOf(p.bytesDone, p.bytesTotal);
    QString line = QStringLiteral("File %1 of %2: %3\n%4 of %5")
                       .arg(std::min(p.fileIndex + 1, std::max<std::size_t>(p.fileCount, 1)))
                       .arg(p.fileCount)
                       .arg(QString::fromStdString(p.fileName), formatBytes(p.bytesDone),
                            formatBytes(p.bytesTotal));
    const bool settled = now - *start_ >= kSettleTime;
    if (settled && speedKnown_ && bytesPerSecond_ > 0) {
        const double bytesLeft =
            static_cast<double>(p.bytesTotal - std::min(p.bytesDone, p.bytesTotal));
        // Each file started so far was silent for its key derivation, and each one after the
        // first also for the batch's pause before it; every file to come costs both.
        const double pause =
            std::chrono::duration<double>(FileEngineOptions{}.pauseBetweenFiles).count();
        const double started = static_cast<double>(filesStarted_);
        const double derivation = std::max(0.0, (silentSeconds_ - pause * (started - 1)) / started);
        const double costPerFile = derivation + pause;
        const std::size_t filesToCome =
            p.fileCount > p.fileIndex + 1 ? p.fileCount - p.fileIndex - 1 : 0;
        double left = bytesLeft / bytesPerSecond_ + costPerFile * static_cast<double>(filesToCome);
        // The estimate counts down. It goes back up only for a real slowdown (a slower disk),
        // never for what the cost per file learns from one more silence.
        if (lastLeft_) {
            const double countdown = std::max(0.0, *lastLeft_ - sinceLast);
            if (left <= countdown * kSlowdownFactor + kSlowdownSeconds) {
                left = std::min(left, countdown);
            }
        }
        lastLeft_ = left;
        line += QStringLiteral(", %1/s, about %2 left")
                    .arg(formatBytes(static_cast<std::uint64_t>(bytesPerSecond_)),
                         formatDuration(left));
    }
    view.status = line;
    return view;
}

ProgressView ProgressStatus::forText(const TextProgress& p, bool encrypting) {
    ProgressView view;
    view.permille = permilleOf(p.done, p.total);
    const int percent = view.permille / 10;
    if (p.stage == TextStage::keyDerivation) {
        view.status = QStringLiteral("Deriving the keys from the password: %1%").arg(percent);
    } else {
        view.status = (encrypting ? QStringLiteral("Encrypting the text: %1%")
                                  : QStringLiteral("Decrypting the text: %1%"))
                          .arg(percent);
    }
    return view;
}

} // namespace vextrel
