#pragma once

#include <QProgressBar>
#include <QString>

namespace vextrel {

// The wait screen's bar: how far a run has come, out of 1000. To assistive technology it is a
// read-only progress bar named for what it measures, with the share done as its value text. It
// offers no value to set: the generic progress bar would offer "Increase" and "Decrease".
class RunProgressBar : public QProgressBar {
    Q_OBJECT

public:
    explicit RunProgressBar(QWidget* parent = nullptr);

    // What the bar measures ("Bytes done of the whole batch"), its accessible name.
    void setMeasure(const QString& measure);
};

} // namespace vextrel
