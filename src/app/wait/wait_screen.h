#pragma once

#include "wait/run_progress_bar.h"
#include "wait/wait_animation.h"

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;
class QTimer;
class QVBoxLayout;

namespace vextrel {

class Spinner;
class WaitImage;

// The animated notice shown while an engine run is under way: a sliding picture that changes
// every half second or so, a spinner, the wait text and the logo. The pictures are pink for an
// encryption ("enc", and any other mode) and green for a decryption ("dec").
class WaitScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTickMilliseconds = 40;
    static const QStringList pinkImages;
    static const QStringList greenImageSet;
    static const QString waitText;

    explicit WaitScreen(const QString& runMode, QWidget* parent = nullptr,
                        WaitAnimation::IntervalSource intervals = ordinaryRandomInterval);

    const QString mode;
    // Only the exact mode "dec" is a decryption.
    bool decrypting() const;

    const QStringList& images() const { return images_; }
    const WaitAnimation& animation() const { return animation_; }
    QString currentImage() const { return images_.at(animation_.imageIndex); }
    bool animationRunning() const;

    const QProgressBar* progressBar() const { return progressBar_; }
    QString progressStatus() const;

public slots:
    // One step of the animation; does nothing once the screen is no longer displayed.
    void tick();
    // How far the run has come: the bar (0..1000), one status line, and what the bar measures
    // (its name for assistive technology). The bar and the line appear with the first report;
    // a run without reports shows neither.
    void showProgress(int permille, const QString& status, const QString& measure = {});

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void startAnimationTimer();

    WaitAnimation::IntervalSource intervals_;
    WaitAnimation animation_;
    QStringList images_;
    const QStringList greenImages_;
    std::vector<QPixmap> pixmaps_;
    QTimer* animationTimer_ = nullptr;
    WaitImage* image_;
    Spinner* spinner_;
    RunProgressBar* progressBar_;
    QLabel* status_;
    QVBoxLayout* column_;
};

// The 120 by 40 picture box of the wait screen. The picture is drawn shifted sideways and is
// not clipped by the box: the widget is wide enough for the whole sweep.
class WaitImage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBoxWidth = 120;
    static constexpr int kBoxHeight = 40;

    WaitImage(int sweep, QWidget* parent = nullptr);

    void showFrame(const QPixmap* picture, double offset);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int sweep_;
    const QPixmap* picture_ = nullptr;
    double offset_ = 0;
};

} // namespace vextrel
