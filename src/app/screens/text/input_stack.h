#pragma once

#include <QPlainTextEdit>
#include <QStackedWidget>

namespace vextrel {

class LongTextView;

// The input field of the text screen. Ordinary texts are typed and edited in a plain-text
// editor; a text too large for the editor to lay out without holding up the window (millions
// of characters, or a ciphertext's one very long line) is shown read-only in a LongTextView
// instead, whether it came by "Paste", by the keyboard's paste or by a drop. "Clear Input"
// brings the editor back.
class InputStack : public QStackedWidget {
    Q_OBJECT

public:
    // Beyond these the editor's layout of the text takes longer than a frame or two.
    static constexpr qsizetype kLargeTextUnits = 400'000;
    static constexpr qsizetype kLongLineUnits = 20'000;

    explicit InputStack(const QString& accessibleName, QWidget* parent = nullptr);

    static bool isLarge(const QString& text);

    QString text() const;
    void setText(const QString& text);
    void clear();
    bool showsLargeText() const;

    QPlainTextEdit* editor() const { return editor_; }
    LongTextView* viewer() const { return viewer_; }

private:
    QPlainTextEdit* editor_;
    LongTextView* viewer_;
};

} // namespace vextrel
