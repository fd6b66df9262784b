/*
 * Replaces Qt's accessible interface for line edits marked by guardAssistiveEdits. The marking
 * sets a property on the field and installs a factory, and when Qt asks for an interface the
 * factory answers for marked fields alone. Reading goes through shown(), so a screen reader gets
 * what is on display, while writing goes through replaceText, which works on the real text and
 * checks takesAssistiveEdits first. Offsets from outside are mostly clamped to the shown length.
 */
#include "widgets/line_edit_accessible.h"

#include "widgets/editable_text_accessible.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QVariant>

#include <algorithm>

namespace vextrel {

namespace {

// Set on the fields that take this interface.
constexpr const char* kGuarded = "vextrelGuardedAssistiveEdits";

class LineEditAccessible : public EditableTextAccessible {
public:
    explicit LineEditAccessible(QLineEdit* field) : EditableTextAccessible(field) {}

    // A disabled field is reported as read-only too, so the state agrees with what replaceText
    // will accept.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = !takesAssistiveEdits(field());
        s.editable = !s.readOnly;
        s.passwordEdit = field()->echoMode() != QLineEdit::Normal;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return shown();
        }
        QString value = QAccessibleWidget::text(t);
        // With no description set, the placeholder stands in, so the hint a sighted user sees is
        // still announced.
        if (value.isEmpty() && t == QAccessible::Description) {
            value = field()->placeholderText();
        }
        return value;
    }

    // QAccessibleTextInterface, over the text as shown: bullets for a hidden password.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && field()->hasSelectedText()) {
            *startOffset = field()->selectionStart();
            *endOffset = field()->selectionEnd();
        }
    }
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) {
            field()->deselect();
        }
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0) {
            const int start = clamped(startOffset);
            // QLineEdit wants a start and a length: offsets 2 and 5 become 2 and 3. Offsets in
            // reverse order give a negative length, which selects backwards.
            field()->setSelection(start, clamped(endOffset) - start);
        }
    }
    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override {
        const int start = clamped(startOffset);
        // A negative end means up to the end of the text, and an end before the start gives an
        // empty result. For "abcdef", 2 and -1 return "cdef".
        const int end = endOffset < 0 ? characterCount() : std::max(start, clamped(endOffset));
        return shown().mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(shown().size()); }
    QRect characterRect(int offset) const override {
        // From the caret, the one place a line edit tells: the advance of the text between.
        const QString text = shown();
        const QFontMetrics metrics(field()->font());
        const QRect caret = field()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int at = clamped(offset);
        // Measuring from the caret takes in any scrolling of the field. With the caret at x 30, 20
        // of text before it and 8 before the offset, the character starts at 30 + 8 - 20 = 18.
        const int x = caret.x() + metrics.horizontalAdvance(text.left(at)) -
                      metrics.horizontalAdvance(text.left(field()->cursorPosition()));
        // The position after the last character is valid but has nothing to measure, so its width
        // is zero.
        const int width = at < text.size() ? metrics.horizontalAdvance(text.at(at)) : 0;
        return {field()->mapToGlobal(QPoint(x, caret.y())), QSize(width, caret.height())};
    }
    int offsetAtPoint(const QPoint& point) const override {
        return field()->cursorPositionAt(field()->mapFromGlobal(point));
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        // The field scrolls to keep its caret in view, so visiting the end and then the start
        // leaves the start visible. The user's caret moves with it.
        field()->setCursorPosition(endIndex);
        field()->setCursorPosition(startIndex);
    }
    // A hidden password tells nothing of its words or lines.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override {
        // Boundaries are withheld in any echo mode but Normal. The same test guards the two
        // methods below, and all three must keep it.
        if (hidden()) {
            *startOffset = *endOffset = -1;
            return {};
        }
        return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset,
                                                          endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override {
        if (hidden()) {
            *startOffset = *endOffset = -1;
            return {};
        }
        return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset,
                                                         endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override {
        if (hidden()) {
            *startOffset = *endOffset = -1;
            return {};
        }
        return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    }

    // QAccessibleEditableTextInterface
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        if (!takesAssistiveEdits(field())) {
            return;
        }
        const int start = clamped(startOffset);
        const int end = std::max(start, clamped(endOffset));
        // Start and end are clamped before the cut, so "abcdef" with 2, 4 and "X" becomes "abXef",
        // and equal offsets insert. Setting the whole text also moves the caret to the end and
        // clears the undo history.
        field()->setText(field()->text().replace(start, end - start, text));
    }

private:
    QLineEdit* field() const { return static_cast<QLineEdit*>(widget()); }
    bool hidden() const { return field()->echoMode() != QLineEdit::Normal; }
    // In NoEcho mode even the length is kept back: the text is empty, so characterCount is 0 and
    // clamped returns 0 for any offset.
    QString shown() const {
        return field()->echoMode() == QLineEdit::NoEcho ? QString() : field()->displayText();
    }
    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }
};

// Qt tries the class names from the object's own class up through its bases, so a subclass of
// QLineEdit is matched when its base is reached, and the cast holds. Returning null leaves the
// object to other factories.
QAccessibleInterface* makeInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("QLineEdit") && object != nullptr &&
        object->property(kGuarded).toBool()) {
        return new LineEditAccessible(static_cast<QLineEdit*>(object));
    }
    return nullptr;
}

} // namespace

// The property is what makeInterface looks for; without it the field would get Qt's own interface
// although the factory is installed.
void guardAssistiveEdits(QLineEdit* field) {
    installAccessibleFactoryOnce<makeInterface>();
    field->setProperty(kGuarded, true);
}

} // namespace vextrel
