#pragma once

#include <QColor>
#include <QWidget>

namespace vextrel {

// A circular progress indicator of undetermined duration: an arc that turns and breathes.
// It has no timer of its own; its owner advances it, so one timer drives the whole screen.
class Spinner : public QWidget {
    Q_OBJECT

public:
    explicit Spinner(const QColor& colour, QWidget* parent = nullptr);

    void advance();

    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
    int phase_ = 0;
};

} // namespace vextrel
