/*
 * Shows a long text by storing just the offset where each line starts and shaping a line when it
 * is painted, hit or measured. A change of text, wrap mode, width or font goes through
 * restartLayout(), which resets the table and runs layoutSlice(); that appends line starts and
 * rearms a zero timer until the text is used up. Lines share one height, so scroll position and
 * line number convert by division. Mouse drags and arrow keys end in setCaret(), which moves the
 * caret and, unless a selection is being extended, the anchor with it.
 */
#include "widgets/long_text_view.h"

#include "widgets/long_text_view_accessible.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace vextrel {

namespace {

// How long one slice of line breaking may hold the event loop.
constexpr qint64 kSliceMilliseconds = 8;
// The inner margin around the text.
constexpr int kMargin = 4;

bool isHardBreak(QChar c) {
    return c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

bool isBreakSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// One line of text shaped for drawing, hit testing or a caret position.
struct ShapedLine {
    // The line refers into the layout's data, so the two have to live together.
    QTextLayout layout;
    QTextLine line;

    ShapedLine(const QString& text, const QFont& font, QPaintDevice* device)
        : layout(text, font, device) {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        line = layout.createLine();
        if (line.isValid()) {
            // Wide enough for any line: breaking was already done from the width table, and
            // shaping must not break the line again.
            line.setLineWidth(1e9);
        }
        layout.endLayout();
    }
};

} // namespace

LongTextView::LongTextView(QWidget* parent) : QAbstractScrollArea(parent) {
    installLongTextViewAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    sliceTimer_.setSingleShot(true);
    // With an interval of zero the next slice runs once waiting events are handled, so input and
    // painting get their turn between slices.
    sliceTimer_.setInterval(0);
    connect(&sliceTimer_, &QTimer::timeout, this, &LongTextView::layoutSlice);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
            qOverload<>(&QWidget::update));
}

LongTextView::~LongTextView() = default;

void LongTextView::setPlainText(const QString& text) {
    text_ = text;
    anchor_ = 0;
    caret_ = 0;
    // Forgets the place kept for the old text. Together with the scroll reset this must precede
    // restartLayout(), which would otherwise take an offset from the old line table as the place
    // to return to.
    anchorOffset_ = -1;
    verticalScrollBar()->setValue(0);
    restartLayout();
    emit selectionChanged();
}

void LongTextView::setWrap(Wrap wrap) {
    if (wrap_ != wrap) {
        wrap_ = wrap;
        restartLayout();
    }
}

// The same for every line, whatever it holds. The minimum of 1 matters because scroll positions
// are divided by it.
int LongTextView::lineHeight() const {
    return std::max(1, QFontMetrics(font()).lineSpacing());
}

// The floor of 20 keeps the layout width positive when the viewport is narrower than its margins.
qreal LongTextView::availableWidth() const {
    return std::max<qreal>(20, viewport()->width() - 2 * kMargin);
}

// Returns the width of the character at `at` and sets `units` to the code units it takes: 2 for a
// surrogate pair, else 1. Each character is measured once per font and then read from a cache,
// which is what makes breaking millions of characters cheap. Widths are taken one character at a
// time, so kerning and ligatures do not count.
qreal LongTextView::advance(qsizetype at, int* units) const {
    const QChar c = text_.at(at);
    if (c.isHighSurrogate() && at + 1 < text_.size() && text_.at(at + 1).isLowSurrogate()) {
        *units = 2;
        const char32_t code = QChar::surrogateToUcs4(c, text_.at(at + 1));
        auto found = otherWidths_.constFind(code);
        if (found == otherWidths_.constEnd()) {
            const float width =
                static_cast<float>(QFontMetricsF(font()).horizontalAdvance(text_.mid(at, 2)));
            found = otherWidths_.insert(code, width);
        }
        return *found;
    }
    *units = 1;
    if (bmpWidths_.empty()) {
        // One slot for each 16-bit code unit, allocated on first use; a negative width marks a
        // slot not yet measured.
        bmpWidths_.assign(0x10000, -1.0F);
    }
    float& width = bmpWidths_[c.unicode()];
    if (width < 0) {
        QFontMetricsF metrics(font());
        width = static_cast<float>(c == QLatin1Char('\t')
                                       ? 4 * metrics.horizontalAdvance(QLatin1Char(' '))
                                       : metrics.horizontalAdvance(c));
    }
    return width;
}

// Starts line breaking again from offset 0, remembering the first character of the top line. If an
// earlier layout has not yet reached its remembered character, that one is kept, so a run of quick
// resizes does not lose the reader's place.
void LongTextView::restartLayout() {
    if (anchorOffset_ < 0 && !lineStarts_.empty() && laidOutTo_ > 0) {
        const qsizetype top = verticalScrollBar()->value() / lineHeight();
        anchorOffset_ =
            lineStarts_[static_cast<std::size_t>(std::clamp<qsizetype>(top, 0, lineCount() - 1))];
    }
    lineStarts_.assign(1, 0);
    laidOutTo_ = 0;
    lineX_ = 0;
    lastBreak_ = -1;
    xAtLastBreak_ = 0;
    layoutWidth_ = availableWidth();
    layoutPending_ = true;
    // The lines at the top are known before the next paint; the rest follow between events.
    layoutSlice();
}

// Continues from laidOutTo_ and stops at the end of the text or when the time is up. The width so
// far and the last break are members because a slice can end in the middle of a line. With
// characters 10 wide and a layout width of 40, "ab cd" reaches 'd' at x = 40; word wrap goes back
// to the break at offset 3, giving "ab " and "cd", while the other mode breaks at 'd', giving "ab
// c" and "d".
void LongTextView::layoutSlice() {
    QElapsedTimer clock;
    clock.start();
    const qsizetype size = text_.size();
    const bool wordWrap = wrap_ == Wrap::atWordBoundaryOrAnywhere;
    qsizetype at = laidOutTo_;
    while (at < size) {
        // The clock is read once per 8192 characters rather than for each one; as a block is
        // finished before the check, every slice makes progress.
        const qsizetype stop = std::min(size, at + 8192);
        while (at < stop) {
            const QChar c = text_.at(at);
            if (isHardBreak(c)) {
                ++at;
                lineStarts_.push_back(at);
                lineX_ = 0;
                lastBreak_ = -1;
                continue;
            }
            int units = 1;
            const qreal width = advance(at, &units);
            const qsizetype lineStart = lineStarts_.back();
            // A character wider than the line still stays on it when it comes first, or the loop
            // would add empty lines for ever. In word wrap, spaces may hang over the edge instead
            // of opening the next line.
            if (lineX_ + width > layoutWidth_ && at > lineStart && !(wordWrap && isBreakSpace(c))) {
                if (wordWrap && lastBreak_ > lineStart) {
                    lineStarts_.push_back(lastBreak_);
                    // What follows the break moves to the new line, so its width carries over: in
                    // the example 40 - 30 = 10 for the 'c'.
                    lineX_ -= xAtLastBreak_;
                } else {
                    lineStarts_.push_back(at);
                    lineX_ = 0;
                }
                lastBreak_ = -1;
            }
            lineX_ += width;
            at += units;
            if (wordWrap && isBreakSpace(c)) {
                lastBreak_ = at;
                xAtLastBreak_ = lineX_;
            }
        }
        if (clock.elapsed() >= kSliceMilliseconds) {
            break;
        }
    }
    laidOutTo_ = at;
    if (anchorOffset_ >= 0 && (anchorOffset_ < laidOutTo_ || laidOutTo_ >= size)) {
        // The range has to grow first, because a scroll bar clamps its value to the current range.
        updateScrollRange();
        verticalScrollBar()->setValue(static_cast<int>(lineOf(anchorOffset_) * lineHeight()));
        anchorOffset_ = -1;
    }
    updateScrollRange();
    viewport()->update();
    if (laidOutTo_ < size) {
        sliceTimer_.start();
        return;
    }
    layoutPending_ = false;
    emit laidOut();
}

void LongTextView::updateScrollRange() {
    // Computed in 64 bits, since lines times height can exceed an int. For 100 lines of 16 px in a
    // 400 px viewport the range ends at 1600 + 8 - 400 = 1208.
    const qint64 total = static_cast<qint64>(lineCount()) * lineHeight() + 2 * kMargin;
    const int page = viewport()->height();
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(lineHeight());
    verticalScrollBar()->setRange(
        0, static_cast<int>(std::clamp<qint64>(total - page, 0, std::numeric_limits<int>::max())));
}

qsizetype LongTextView::lineOf(qsizetype offset) const {
    const auto found = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
    return std::max<qsizetype>(0, (found - lineStarts_.begin()) - 1);
}

// One past the line's last character, counting its hard break; for the last known line it is where
// layout has got to.
qsizetype LongTextView::lineEnd(qsizetype line) const {
    const auto next = static_cast<std::size_t>(line + 1);
    return next < lineStarts_.size() ? lineStarts_[next] : laidOutTo_;
}

QString LongTextView::lineText(qsizetype line) const {
    const qsizetype start = lineStarts_[static_cast<std::size_t>(line)];
    qsizetype end = lineEnd(line);
    // The hard break belongs to the line's range but must not be shaped.
    if (end > start && isHardBreak(text_.at(end - 1))) {
        --end;
    }
    return text_.mid(start, end - start);
}

void LongTextView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    const int height = lineHeight();
    const int scroll = verticalScrollBar()->value();
    // Just the lines in sight are shaped. With a height of 16, a scroll of 100 and a viewport of
    // 200, that is 6 to 19; the extra line at the bottom covers one partly visible.
    const qsizetype first = std::max(0, (scroll - kMargin) / height);
    const qsizetype last =
        std::min<qsizetype>(lineCount() - 1, (scroll + viewport()->height()) / height + 1);
    const QColor highlight = palette().color(QPalette::Highlight);
    const QColor highlightedText = palette().color(QPalette::HighlightedText);
    painter.setPen(palette().color(QPalette::Text));
    for (qsizetype line = first; line <= last; ++line) {
        const qsizetype start = lineStarts_[static_cast<std::size_t>(line)];
        if (start >= laidOutTo_ && line > 0) {
            break;
        }
        ShapedLine shaped(lineText(line), font(), viewport());
        QList<QTextLayout::FormatRange> selections;
        const qsizetype from = std::max(selectionStart(), start) - start;
        const qsizetype to = std::min(selectionEnd(), lineEnd(line)) - start;
        if (hasSelection() && to > from) {
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(from);
            range.length = static_cast<int>(to - from);
            range.format.setBackground(highlight);
            range.format.setForeground(highlightedText);
            selections.append(range);
        }
        const QPointF origin(kMargin, kMargin + static_cast<qreal>(line) * height - scroll);
        shaped.layout.draw(&painter, origin, selections);
        // An offset where two lines meet belongs to the lower one, so the caret is not drawn
        // twice.
        if (hasFocus() && !hasSelection() && caret_ >= start &&
            (caret_ < lineEnd(line) || line == lineCount() - 1)) {
            shaped.layout.drawCursor(&painter, origin, static_cast<int>(caret_ - start));
        }
    }
}

void LongTextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Line breaks depend on the width alone; a change of height just alters the scroll range.
    if (!qFuzzyCompare(availableWidth(), layoutWidth_)) {
        restartLayout();
    } else {
        updateScrollRange();
    }
}

void LongTextView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The cached widths belong to the old font and must go before the lines are broken again.
        bmpWidths_.clear();
        otherWidths_.clear();
        restartLayout();
    }
}

QString LongTextView::selectedText() const {
    return text_.mid(selectionStart(), selectionEnd() - selectionStart());
}

// `start` becomes the fixed end and `end` the caret, in either order; both are clamped to the
// text. The view does not scroll.
void LongTextView::setSelection(qsizetype start, qsizetype end) {
    anchor_ = std::clamp<qsizetype>(start, 0, text_.size());
    caret_ = std::clamp<qsizetype>(end, 0, text_.size());
    viewport()->update();
    emit selectionChanged();
}

void LongTextView::selectAll() {
    setSelection(0, text_.size());
}

void LongTextView::copy() {
    // Without a selection the clipboard keeps what it holds.
    if (!hasSelection()) {
        return;
    }
    if (copyHandler_) {
        copyHandler_(selectedText());
    } else {
        QGuiApplication::clipboard()->setText(selectedText());
    }
}

void LongTextView::setCopyHandler(std::function<void(const QString&)> handler) {
    copyHandler_ = std::move(handler);
}

qsizetype LongTextView::offsetAt(const QPoint& viewportPoint) const {
    if (text_.isEmpty()) {
        return 0;
    }
    const int y = viewportPoint.y() - kMargin + verticalScrollBar()->value();
    const qsizetype line = std::clamp<qsizetype>(y / lineHeight(), 0, lineCount() - 1);
    // Above the text the line clamps to 0, so without this test x would choose a column there.
    if (y < 0) {
        return 0;
    }
    const qsizetype start = lineStarts_[static_cast<std::size_t>(line)];
    ShapedLine shaped(lineText(line), font(), viewport());
    if (!shaped.line.isValid()) {
        return start;
    }
    return start + shaped.line.xToCursor(viewportPoint.x() - kMargin);
}

// Gives a null rectangle for an offset outside the text or not yet laid out. The width is at least
// 1, so a hard break, which lineText() leaves out, still has a place.
QRect LongTextView::characterRect(qsizetype offset) const {
    if (offset < 0 || offset >= text_.size() || offset >= laidOutTo_) {
        return {};
    }
    const qsizetype line = lineOf(offset);
    const qsizetype start = lineStarts_[static_cast<std::size_t>(line)];
    ShapedLine shaped(lineText(line), font(), viewport());
    const auto column = static_cast<int>(offset - start);
    const qreal x = shaped.line.isValid() ? shaped.line.cursorToX(column) : 0;
    const qreal next = shaped.line.isValid() ? shaped.line.cursorToX(column + 1) : x;
    const int top = kMargin + static_cast<int>(line * lineHeight()) - verticalScrollBar()->value();
    return QRect(kMargin + static_cast<int>(x), top, std::max(1, static_cast<int>(next - x)),
                 lineHeight());
}

void LongTextView::scrollToOffset(qsizetype offset) {
    // No line is known for this offset yet, so there is nowhere to scroll.
    if (offset >= laidOutTo_) {
        return;
    }
    const int top = static_cast<int>(lineOf(offset) * lineHeight());
    QScrollBar* bar = verticalScrollBar();
    if (top < bar->value()) {
        bar->setValue(top);
    } else if (top + lineHeight() > bar->value() + viewport()->height()) {
        bar->setValue(top + lineHeight() - viewport()->height() + 2 * kMargin);
    }
}

// Clamps the offset, so callers may pass one step beyond either end. Keeping the anchor stretches
// the selection; otherwise it collapses to the caret.
void LongTextView::setCaret(qsizetype offset, bool keepAnchor) {
    caret_ = std::clamp<qsizetype>(offset, 0, text_.size());
    if (!keepAnchor) {
        anchor_ = caret_;
    }
    scrollToOffset(caret_);
    viewport()->update();
    emit selectionChanged();
}

void LongTextView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
    const qsizetype line = lineOf(caret_);
    // One line fewer than fits, so a page step keeps a line of context: 200 / 16 - 1 = 11.
    const qsizetype pageLines = std::max(1, viewport()->height() / lineHeight() - 1);
    const qsizetype lines = lineCount();
    auto lineStart = [this](qsizetype l) { return lineStarts_[static_cast<std::size_t>(l)]; };
    switch (event->key()) {
    case Qt::Key_Left:
        setCaret(caret_ - 1, extend);
        return;
    case Qt::Key_Right:
        setCaret(caret_ + 1, extend);
        return;
    case Qt::Key_Up:
        // Up and Down go to the start of the neighbouring line; the column is not kept.
        setCaret(line > 0 ? lineStart(line - 1) : 0, extend);
        return;
    case Qt::Key_Down:
        setCaret(line + 1 < lines ? lineStart(line + 1) : laidOutTo_, extend);
        return;
    case Qt::Key_PageUp:
        setCaret(lineStart(std::max<qsizetype>(0, line - pageLines)), extend);
        return;
    case Qt::Key_PageDown:
        setCaret(lineStart(std::min(lines - 1, line + pageLines)), extend);
        return;
    case Qt::Key_Home:
        setCaret((event->modifiers() & Qt::ControlModifier) != 0 ? 0 : lineStart(line), extend);
        return;
    case Qt::Key_End:
        // lineEnd() is already the first offset of the line below, so one less keeps the caret on
        // this line.
        setCaret((event->modifiers() & Qt::ControlModifier) != 0 ? laidOutTo_ : lineEnd(line) - 1,
                 extend);
        return;
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void LongTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    selecting_ = true;
    // Shift keeps the anchor, so a shifted click extends the selection to this point.
    setCaret(offsetAt(event->position().toPoint()), (event->modifiers() & Qt::ShiftModifier) != 0);
}

void LongTextView::mouseMoveEvent(QMouseEvent* event) {
    if (selecting_) {
        setCaret(offsetAt(event->position().toPoint()), true);
    }
}

void LongTextView::mouseReleaseEvent(QMouseEvent* event) {
    selecting_ = false;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void LongTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click takes the whole line, a ciphertext's usual unit.
    const qsizetype line = lineOf(offsetAt(event->position().toPoint()));
    if (line < lineCount()) {
        // Takes the line as wrapped on screen, with its hard break if it has one. selecting_ stays
        // false here, so moving the mouse afterwards does not change the selection.
        setSelection(lineStarts_[static_cast<std::size_t>(line)], lineEnd(line));
    }
}

void LongTextView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("Copy"), this, &LongTextView::copy);
    copyAction->setEnabled(hasSelection());
    QAction* all = menu.addAction(tr("Select All"), this, &LongTextView::selectAll);
    all->setEnabled(!text_.isEmpty());
    menu.exec(event->globalPos());
}

void LongTextView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The caret is drawn only while the view has focus, so gaining or losing it needs a repaint.
    viewport()->update();
}

void LongTextView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

} // namespace vextrel
