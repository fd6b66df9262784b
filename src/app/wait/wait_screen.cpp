/*
 * Builds the notice shown during a run and drives it from one repeating timer. The constructor
 * picks the picture set by mode, loads it into pixmaps_, lays out the column and starts the timer.
 * On a tick, WaitAnimation works out the new offset and image index, and WaitImage is handed a
 * pointer to that pixmap to paint later, so pixmaps_ must stay put while the screen lives.
 * Progress arrives separately through showProgress, which reveals the bar and status line that the
 * constructor hid. A hide made by the program stops the timer.
 */
#include "wait/wait_screen.h"

#include "vextrel/direction.h"
#include "wait/spinner.h"
#include "widgets/logo.h"
#include "widgets/text_block.h"
#include "widgets/theme.h"

#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace vextrel {

// The image index wraps at WaitAnimation::kImageCount, which is 5, so this list and the green one
// both need five entries. With fewer, pixmaps_.at() in tick would throw once the index passed the
// end.
const QStringList WaitScreen::pinkImages = {
    QStringLiteral(":/assets/images/vextrel1_pink.png"),
    QStringLiteral(":/assets/images/vextrel2_pink.png"),
    QStringLiteral(":/assets/images/vextrel3_pink.png"),
    QStringLiteral(":/assets/images/vextrel4_pink.png"),
    QStringLiteral(":/assets/images/vextrel5_pink.png"),
};

const QStringList WaitScreen::greenImageSet = {
    QStringLiteral(":/assets/images/vextrel1_green.png"),
    QStringLiteral(":/assets/images/vextrel2_green.png"),
    QStringLiteral(":/assets/images/vextrel3_green.png"),
    QStringLiteral(":/assets/images/vextrel4_green.png"),
    QStringLiteral(":/assets/images/vextrel5_green.png"),
};

const QString WaitScreen::waitText =
    QStringLiteral("Please wait encryption / decryption is underway.\n"
                   "\n"
                   "It may take some time.\n"
                   "\n"
                   "If working with files do not add, delete or open files in the write "
                   "directory until processes are declared complete.");

// The picture widget is sized from a default WaitAnimation, whose limit of 50 gives it a sweep of
// 50. A different limit set on animation_ later would not widen it, and the picture would then be
// cut off at the widget's edge.
WaitScreen::WaitScreen(const QString& runMode, QWidget* parent,
                       WaitAnimation::IntervalSource intervals)
    : QWidget(parent), mode(runMode), intervals_(std::move(intervals)), images_(pinkImages),
      greenImages_(greenImageSet),
      image_(new WaitImage(static_cast<int>(WaitAnimation{}.offsetLimit))),
      spinner_(new Spinner(QColor::fromRgb(kGreenAccent))), progressBar_(new RunProgressBar),
      status_(new QLabel), column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("waitScreen"));
    setAccessibleName(tr("Please wait"));
    if (decrypting()) {
        images_ = greenImages_;
    }
    // All pixmaps are loaded before the first pointer to one is handed out. Adding to the vector
    // afterwards could move its elements and leave image_ with a dangling pointer.
    for (const QString& path : images_) {
        pixmaps_.emplace_back(path);
    }
    image_->showFrame(&pixmaps_.front(), animation_.imageOffset);

    auto* text = new TextBlock(waitText, Qt::AlignHCenter);
    text->setObjectName(QStringLiteral("waitText"));
    text->setColour(Qt::white);

    column_->setContentsMargins(8, 8, 8, 8);
    // The layout adds no spacing of its own, so the gaps are exactly the addSpacing calls between
    // the widgets.
    column_->setSpacing(0);
    column_->addWidget(image_, 0, Qt::AlignHCenter);
    column_->addSpacing(16);
    column_->addWidget(spinner_, 0, Qt::AlignHCenter);
    column_->addSpacing(12);
    column_->addWidget(progressBar_);
    column_->addSpacing(4);
    column_->addWidget(status_);
    column_->addSpacing(12);
    column_->addWidget(text);
    column_->addSpacing(16);
    column_->addWidget(makeLogo());

    progressBar_->setFixedHeight(8);
    progressBar_->setStyleSheet(
        QStringLiteral("QProgressBar { background: #3a3a3a; border: none; border-radius: 4px; }"
                       "QProgressBar::chunk { background: %1; border-radius: 4px; }")
            .arg(QColor::fromRgb(decrypting() ? kGreenAccent : kPinkAccent).name()));
    // Hidden until the first report, but its room is kept from the start so the dialog never
    // has to grow (or scroll) when progress appears.
    QSizePolicy keepRoom = progressBar_->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    progressBar_->setSizePolicy(keepRoom);
    progressBar_->hide();
    status_->setObjectName(QStringLiteral("waitStatus"));
    status_->setAlignment(Qt::AlignHCenter);
    status_->setWordWrap(true);
    // Plain text keeps a status that happens to contain markup characters from being read as rich
    // text.
    status_->setTextFormat(Qt::PlainText);
    status_->setStyleSheet(QStringLiteral("color: #d0d0d0;"));
    // Two lines always, so the dialog does not change height as the text changes.
    status_->setMinimumHeight(2 * status_->fontMetrics().lineSpacing());
    keepRoom = status_->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    status_->setSizePolicy(keepRoom);
    status_->hide();

    startAnimationTimer();
}

QString WaitScreen::progressStatus() const {
    return status_->text();
}

// An empty measure leaves the name set by an earlier report in place. Values outside the bar's
// range are pulled to its nearest end, so 1250 shows as 1000 and -5 as 0.
void WaitScreen::showProgress(int permille, const QString& status, const QString& measure) {
    if (!measure.isEmpty()) {
        progressBar_->setMeasure(measure);
    }
    progressBar_->setValue(std::clamp(permille, 0, 1000));
    status_->setText(status);
    progressBar_->show();
    status_->show();
}

void WaitScreen::startAnimationTimer() {
    animationTimer_ = new QTimer(this);
    animationTimer_->setObjectName(QStringLiteral("animationTimer"));
    animationTimer_->setInterval(kTickMilliseconds);
    connect(animationTimer_, &QTimer::timeout, this, &WaitScreen::tick);
    animationTimer_->start();
}

bool WaitScreen::animationRunning() const {
    return animationTimer_ != nullptr && animationTimer_->isActive();
}

bool WaitScreen::decrypting() const {
    return mode == QLatin1String(kDecryptTableMode.data(),
                                 static_cast<qsizetype>(kDecryptTableMode.size()));
}

// The timer already runs before the screen is first shown. Ticks that arrive then are dropped, so
// the animation starts from its first picture, centred. That picture stays for 15 ticks of 40 ms,
// 600 ms, and later ones for 12 to 23 ticks, 480 to 920 ms.
void WaitScreen::tick() {
    if (!isVisible()) {
        return;
    }
    animation_.tick(intervals_);
    image_->showFrame(&pixmaps_.at(static_cast<std::size_t>(animation_.imageIndex)),
                      animation_.imageOffset);
    spinner_->advance();
}

void WaitScreen::hideEvent(QHideEvent* event) {
    // A hide that comes from the window system (the window minimised) is not a removal.
    if (!event->spontaneous() && animationTimer_ != nullptr) {
        // The constructor is the one place that starts the timer, so showing the screen again
        // after this does not resume the animation.
        animationTimer_->stop();
    }
    QWidget::hideEvent(event);
}

WaitImage::WaitImage(int sweep, QWidget* parent) : QWidget(parent), sweep_(sweep) {
    setObjectName(QStringLiteral("waitImage"));
    // Room for the box at both extremes: with a sweep of 50 the widget is 120 + 2 * 50 = 220 wide.
    setFixedSize(kBoxWidth + 2 * sweep_, kBoxHeight);
}

// Keeps the pointer, not a copy, and update() merely schedules the painting, so the pixmap must
// outlive this call.
void WaitImage::showFrame(const QPixmap* picture, double offset) {
    picture_ = picture;
    offset_ = offset;
    update();
}

void WaitImage::paintEvent(QPaintEvent* /*event*/) {
    // A pixmap whose image could not be loaded is null; the box then stays empty.
    if (picture_ == nullptr || picture_->isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Adding the sweep turns the signed offset into a position inside the widget: -50 puts the
    // left edge at 0, and +50 puts it at 100 with the right edge at 220. The picture is stretched
    // to the box whatever its own proportions.
    const QRectF box(sweep_ + offset_, 0, kBoxWidth, kBoxHeight);
    painter.drawPixmap(box, *picture_, QRectF(picture_->rect()));
}

} // namespace vextrel
