#include "wait/progress_status.h"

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

void ProgressStatus::track(const FileProgress& p, Clock::time_point now) {
    if (!start_) {
        start_ = now;
        startingSince_ = now;
        fileIndex_ = p.fileIndex;
    } else {
        const double gap = std::chrono::duration<double>(now - lastReport_).count();
        const std::uint64_t moved = p.bytesDone > lastBytes_ ? p.bytesDone - lastBytes_ : 0;
        if (p.fileIndex != fileIndex_) {
            // A file begins. Bytes that arrive with it are the rest of the ones before it (a
            // skipped input counts as done at once), not work.
            fileIndex_ = p.fileIndex;
            fileMoving_ = false;
        } else if (fileMoving_) {
            // However long the silence between two reports of a moving file, it is the work's:
            // a busy machine moves its bytes in bursts.
            workSeconds_ += gap;
            workBytes_ += moved;
            if (moved > 0) {
                startingSince_ = now;
            }
        } else if (moved > 0) {
            // The file's first bytes: since the last bytes moved, the batch has paused, opened
            // this file and derived its keys. Its first report counts with that, since it may
            // also be the jump of an input that was skipped.
            fileMoving_ = true;
            startingSeconds_ += std::chrono::duration<double>(now - startingSince_).count();
            filesStarted_ = p.fileIndex + 1;
            startingSince_ = now;
        }
    }
    lastReport_ = now;
    lastBytes_ = p.bytesDone;

    if (!fileMoving_) {
        return;
    }
    constexpr auto kSampleGap = std::chrono::milliseconds(100);
    if (window_.empty() || now - window_.back().at >= kSampleGap) {
        window_.push_back({now, workBytes_, workSeconds_});
    }
    // The oldest sample kept is the newest one at least kWindow old.
    while (window_.size() >= 2 && window_[1].at <= now - kWindow) {
        window_.pop_front();
    }
}

std::optional<double> ProgressStatus::secondsLeft(const FileProgress& p, Clock::time_point now,
                                                  double bytesPerWorkSecond) const {
    if (bytesPerWorkSecond <= 0) {
        return std::nullopt;
    }
    const double bytesLeft =
        static_cast<double>(p.bytesTotal - std::min(p.bytesDone, p.bytesTotal));
    double left = bytesLeft / bytesPerWorkSecond;

    const double startCost =
        filesStarted_ > 0 ? startingSeconds_ / static_cast<double>(filesStarted_) : 0;
    const std::size_t after = p.fileCount > p.fileIndex + 1 ? p.fileCount - p.fileIndex - 1 : 0;
    left += startCost * static_cast<double>(after);
    if (!fileMoving_) {
        // The current file is starting: what is left of its start.
        const double spent = std::chrono::duration<double>(now - startingSince_).count();
        left += std::max(0.0, startCost - spent);
    }
    const bool workLeft = p.bytesDone < p.bytesTotal || after > 0 || !fileMoving_;
    if (workLeft) {
        left = std::max(left, 1.0);
    }
    return left;
}

ProgressView ProgressStatus::forFiles(const FileProgress& p, Clock::time_point now) {
    track(p, now);

    ProgressView view;
    view.permille = permilleOf(p.bytesDone, p.bytesTotal);
    view.measure = QStringLiteral("Bytes done of the whole batch");
    QString line = QStringLiteral("File %1 of %2: %3\n%4 of %5")
                       .arg(std::min(p.fileIndex + 1, std::max<std::size_t>(p.fileCount, 1)))
                       .arg(p.fileCount)
                       .arg(QString::fromStdString(p.fileName), formatBytes(p.bytesDone),
                            formatBytes(p.bytesTotal));
    if (!window_.empty()) {
        const Sample& oldest = window_.front();
        const double wall = std::chrono::duration<double>(now - oldest.at).count();
        const double bytes = static_cast<double>(workBytes_ - oldest.workBytes);
        const double working = workSeconds_ - oldest.workSeconds;
        if (now - oldest.at >= kSettleTime && bytes > 0) {
            const double speed = bytes / wall;
            const std::optional<double> left =
                secondsLeft(p, now, working > 0 ? bytes / working : speed);
            line += QStringLiteral(", %1/s").arg(formatBytes(static_cast<std::uint64_t>(speed)));
            if (left) {
                line += QStringLiteral(", about %1 left").arg(formatDuration(*left));
            }
        }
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
        view.measure = QStringLiteral("Key derivation done");
    } else {
        view.status = (encrypting ? QStringLiteral("Encrypting the text: %1%")
                                  : QStringLiteral("Decrypting the text: %1%"))
                          .arg(percent);
        view.measure = encrypting ? QStringLiteral("Text encrypted so far")
                                  : QStringLiteral("Text decrypted so far");
    }
    return view;
}

} // namespace vextrel
