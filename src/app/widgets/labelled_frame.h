#pragma once

#include <QWidget>

class QHBoxLayout;

namespace vextrel {

// An outlined box around one field, with the field's label set into a gap in the top edge of
// the outline. The outline turns to the seed colour while anything inside has keyboard focus.
// The box gives its content a white surface; the content should draw no frame of its own.
class LabelledFrame : public QWidget {
    Q_OBJECT

public:
    explicit LabelledFrame(const QString& label, QWidget* parent = nullptr);

    QString label() const { return label_; }
    // Where the field (and any button beside it) goes.
    QHBoxLayout* content() const { return content_; }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateMargins();
    int labelHeight() const;

    QString label_;
    QHBoxLayout* content_;
    bool focusInside_ = false;
};

} // namespace vextrel
