#pragma once

#include <QLabel>

namespace vextrel {

// A plain-text label for message bodies. Unlike QLabel's own word wrap it also breaks inside a
// word that is wider than the line, so a long file path in a report wraps instead of being cut
// off; and its size hint is the unwrapped width, so a dialog can shrink to a short message.
// The text is never read as markup.
class TextBlock : public QLabel {
    Q_OBJECT

public:
    explicit TextBlock(const QString& text, Qt::Alignment alignment = Qt::AlignLeft,
                       QWidget* parent = nullptr);

    void setColour(const QColor& colour);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vextrel
