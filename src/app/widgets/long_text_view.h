#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class QTextLayout;

namespace vextrel {

// A read-only view of a text of any length, up to tens of millions of characters on one line.
// It breaks the text into lines from a table of character widths, a slice of a few
// milliseconds at a time between events, and shapes only the lines it draws; so neither
// showing nor scrolling a ciphertext of 21 million characters holds up the interface. The text
// can be selected with the mouse or as a whole and copied, and assistive technology reads it
// through the text interface.
class LongTextView : public QAbstractScrollArea {
    Q_OBJECT

public:
    enum class Wrap { anywhere, atWordBoundaryOrAnywhere };

    explicit LongTextView(QWidget* parent = nullptr);
    ~LongTextView() override;

    void setPlainText(const QString& text);
    QString toPlainText() const { return text_; }
    const QString& text() const { return text_; }
    bool isEmpty() const { return text_.isEmpty(); }
    bool isReadOnly() const { return true; }

    void setWrap(Wrap wrap);
    Wrap wrap() const { return wrap_; }

    // Whether every line break is known (the scroll range is then final).
    bool isLaidOut() const { return laidOutTo_ >= text_.size() && !layoutPending_; }
    qsizetype lineCount() const { return static_cast<qsizetype>(lineStarts_.size()); }
    int lineHeight() const;

    qsizetype selectionStart() const { return std::min(anchor_, caret_); }
    qsizetype selectionEnd() const { return std::max(anchor_, caret_); }
    bool hasSelection() const { return anchor_ != caret_; }
    QString selectedText() const;
    void setSelection(qsizetype start, qsizetype end);
    void selectAll();
    // Copies the selection: through the copy handler when one is set, else to the clipboard.
    void copy();
    void setCopyHandler(std::function<void(const QString&)> handler);

    // Geometry for assistive technology, in viewport coordinates.
    QRect characterRect(qsizetype offset) const;
    qsizetype offsetAt(const QPoint& viewportPoint) const;
    void scrollToOffset(qsizetype offset);

signals:
    // Every line break is known.
    void laidOut();
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void restartLayout();
    void layoutSlice();
    void updateScrollRange();
    qreal advance(qsizetype at, int* units) const;
    qreal availableWidth() const;
    qsizetype lineOf(qsizetype offset) const;
    qsizetype lineEnd(qsizetype line) const;
    QString lineText(qsizetype line) const;
    void setCaret(qsizetype offset, bool keepAnchor);

    QString text_;
    Wrap wrap_ = Wrap::atWordBoundaryOrAnywhere;
    // The first character of every known line; the text up to laidOutTo_ is broken into them.
    std::vector<qsizetype> lineStarts_{0};
    qsizetype laidOutTo_ = 0;
    qreal lineX_ = 0;
    qsizetype lastBreak_ = -1;
    qreal xAtLastBreak_ = 0;
    bool layoutPending_ = false;
    qreal layoutWidth_ = 0;
    // The character at the top of the view, kept in view across a new layout.
    qsizetype anchorOffset_ = -1;
    QTimer sliceTimer_;

    mutable std::vector<float> bmpWidths_;
    mutable QHash<char32_t, float> otherWidths_;

    qsizetype anchor_ = 0;
    qsizetype caret_ = 0;
    bool selecting_ = false;
    std::function<void(const QString&)> copyHandler_;
};

} // namespace vextrel
