#include "widgets/text_block.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace vextrel {

namespace {

// Lays the text out in lines no wider than `width` and returns the height used; draws the lines
// at `origin` when a painter is given. Measuring and drawing share this so they cannot disagree.
qreal layOut(const QString& text, const QFont& font, qreal width, Qt::Alignment alignment,
             QPainter* painter, QPointF origin) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(alignment);
    qreal y = 0;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        if (painter != nullptr) {
            layout.draw(painter, origin);
        }
    }
    return y;
}

} // namespace

TextBlock::TextBlock(const QString& text, Qt::Alignment alignment, QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(alignment);
    setText(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TextBlock::setColour(const QColor& colour) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
}

QSize TextBlock::sizeHint() const {
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    const QStringList paragraphs = text().split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    }
    const int width = static_cast<int>(std::ceil(widest)) + 1;
    return {width, heightForWidth(width)};
}

QSize TextBlock::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    // Any width works since words break anywhere; a few characters keep a line readable.
    return {metrics.averageCharWidth() * 4, metrics.height()};
}

int TextBlock::heightForWidth(int width) const {
    const qreal height = layOut(text(), font(), width, alignment(), nullptr, QPointF());
    return static_cast<int>(std::ceil(height));
}

void TextBlock::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    layOut(text(), font(), width(), alignment(), &painter, QPointF(0, 0));
}

} // namespace vextrel
