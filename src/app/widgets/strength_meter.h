#pragma once

#include "vextrel/password_strength.h"

#include <QLabel>

#include <optional>

namespace vextrel {

// The password strength estimate under the password rows: a short bar of three segments, one
// lit for weak, two for fair, three for strong, and the estimate in a few words beside it. It
// reads as "Password strength" in a screen reader, its description the estimate and the time
// to guess. Hidden while there is nothing to estimate; the room it takes stays, so the fields
// above do not move when the first character is typed.
class StrengthMeter : public QLabel {
    Q_OBJECT

public:
    inline static const QString kAccessibleName = QStringLiteral("Password strength");

    explicit StrengthMeter(QWidget* parent = nullptr);

    void showEstimate(const StrengthEstimate& estimate);
    void clearEstimate();

    // The band shown, or nothing while hidden.
    std::optional<StrengthBand> band() const { return band_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<StrengthBand> band_;
};

} // namespace vextrel
