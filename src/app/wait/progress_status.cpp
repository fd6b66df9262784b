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

// Weight of the newest speed sample: high enough to follow a real change (a slow disk, a
// small file) within a few seconds, low enough to hide the rhythm of chunk writes.
constexpr double kSmoothing = 0.2;
constexpr auto kMinSampleGap = std::chrono::milliseconds(200);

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
    const auto s = static_cast<long long>(std::ceil(std::max(0.0, seconds)));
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
        lastSample_ = now;
        lastBytes_ = p.bytesDone;
    } else if (now - lastSample_ >= kMinSampleGap && p.bytesDone >= lastBytes_) {
        const double seconds = std::chrono::duration<double>(now - lastSample_).count();
        const double sample = static_cast<double>(p.bytesDone - lastBytes_) / seconds;
        bytesPerSecond_ =
            speedKnown_ ? kSmoothing * sample + (1 - kSmoothing) * bytesPerSecond_ : sample;
        speedKnown_ = true;
        lastSample_ = now;
        lastBytes_ = p.bytesDone;
    }

    ProgressView view;
    view.permille = permilleOf(p.bytesDone, p.bytesTotal);
    QString line = QStringLiteral("File %1 of %2: %3\n%4 of %5")
                       .arg(std::min(p.fileIndex + 1, std::max<std::size_t>(p.fileCount, 1)))
                       .arg(p.fileCount)
                       .arg(QString::fromStdString(p.fileName), formatBytes(p.bytesDone),
                            formatBytes(p.bytesTotal));
    const bool settled = now - *start_ >= kSettleTime;
    if (settled && speedKnown_ && bytesPerSecond_ > 0) {
        const double left =
            static_cast<double>(p.bytesTotal - std::min(p.bytesDone, p.bytesTotal)) /
            bytesPerSecond_;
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
