/*
 * Gives a marked plain-text editor an accessible interface that works through the editor's cursor
 * and document. guardInputEditor() installs the factory and marks the editor; the factory answers
 * for marked editors and leaves others alone. Offsets coming in from an assistive technology
 * become a clamped cursor in cursorOver(), so reading, selecting and editing treat out-of-range
 * values alike. Changes to the text go through replaceText(), which sends a large result to the
 * InputStack instead of the editor.
 */
#include "screens/text/input_editor_accessible.h"

#include "screens/text/input_stack.h"
#include "widgets/editable_text_accessible.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVariant>

#include <algorithm>

namespace vextrel {

namespace {

// Set on the editors that take this interface.
constexpr const char* kGuarded = "vextrelInputEditor";

class InputEditorAccessible : public EditableTextAccessible {
public:
    explicit InputEditorAccessible(QPlainTextEdit* editor) : EditableTextAccessible(editor) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // The same test guards replaceText(), so the announced state and what an edit does agree.
        s.readOnly = !takesAssistiveEdits(editor());
        s.editable = !s.readOnly;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override {
        // The value of a multi-line field is its text, read through the text interface; the
        // name stays the field's label.
        if (t == QAccessible::Value) {
            return {};
        }
        return QAccessibleWidget::text(t);
    }

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        const QTextCursor cursor = editor()->textCursor();
        if (selectionIndex == 0 && cursor.hasSelection()) {
            *startOffset = cursor.selectionStart();
            *endOffset = cursor.selectionEnd();
        }
    }
    int selectionCount() const override { return editor()->textCursor().hasSelection() ? 1 : 0; }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) {
            QTextCursor cursor = editor()->textCursor();
            cursor.clearSelection();
            editor()->setTextCursor(cursor);
        }
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0) {
            editor()->setTextCursor(cursorOver(startOffset, endOffset));
        }
    }
    int cursorPosition() const override { return editor()->textCursor().position(); }
    void setCursorPosition(int position) override {
        editor()->setTextCursor(cursorOver(position, position));
    }
    QString text(int startOffset, int endOffset) const override {
        // A negative end means the end of the text: (5, -1) in a text of 12 characters reads 5 to
        // 12. selectedText() parts blocks with a paragraph separator; swapping it for a line feed,
        // one unit for one, keeps the offsets valid.
        const int end = endOffset < 0 ? characterCount() : endOffset;
        QString text = cursorOver(startOffset, end).selectedText();
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        return text;
    }
    // The document counts its closing paragraph separator too, so an empty one counts 1 and gives
    // 0 here. The result is also the last position a cursor can take.
    int characterCount() const override { return editor()->document()->characterCount() - 1; }
    QRect characterRect(int offset) const override {
        const QTextCursor cursor = cursorOver(offset, offset);
        const QRect caret = editor()->cursorRect(cursor);
        const QChar character = editor()->document()->characterAt(cursor.position());
        const int width = QFontMetrics(editor()->font()).horizontalAdvance(character);
        return {editor()->viewport()->mapToGlobal(caret.topLeft()), QSize(width, caret.height())};
    }
    int offsetAtPoint(const QPoint& point) const override {
        return editor()->cursorForPosition(editor()->viewport()->mapFromGlobal(point)).position();
    }
    void scrollToSubstring(int startIndex, int /*endIndex*/) override {
        // ensureCursorVisible() scrolls to the editor's own caret, so the caret has to move there
        // first; a selection is lost by it.
        editor()->setTextCursor(cursorOver(startIndex, startIndex));
        editor()->ensureCursorVisible();
    }

    // QAccessibleEditableTextInterface
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        if (!takesAssistiveEdits(editor())) {
            return;
        }
        QTextCursor cursor = cursorOver(startOffset, endOffset);
        auto* stack = qobject_cast<InputStack*>(editor()->parentWidget());
        if (stack != nullptr) {
            const QString whole = stack->text();
            // The cursor orders its ends, so offsets 4 and 2 in "abcdef" give "ab" + text + "ef".
            const QString result =
                whole.left(cursor.selectionStart()) + text + whole.mid(cursor.selectionEnd());
            if (InputStack::isLarge(result)) {
                stack->setText(result);
                // The stack has emptied the editor and shows its viewer by now; inserting as well
                // would put the text into the hidden editor.
                return;
            }
        }
        cursor.insertText(text);
    }

private:
    QPlainTextEdit* editor() const { return static_cast<QPlainTextEdit*>(widget()); }
    QTextCursor cursorOver(int startOffset, int endOffset) const {
        const int last = characterCount();
        QTextCursor cursor(editor()->document());
        // The first call sets anchor and position, the second moves the position alone. In a text
        // of 10 characters (-3, 50) selects 0 to 10, and equal offsets give a bare caret.
        cursor.setPosition(std::clamp(startOffset, 0, last));
        cursor.setPosition(std::clamp(endOffset, 0, last), QTextCursor::KeepAnchor);
        return cursor;
    }
};

QAccessibleInterface* makeInterface(const QString& className, QObject* object) {
    // InputEditor declares no Q_OBJECT, so it goes by its base class's name here. The property
    // tells it from other plain-text editors, for which null leaves the choice to Qt.
    if (className == QLatin1String("QPlainTextEdit") && object != nullptr &&
        object->property(kGuarded).toBool()) {
        return new InputEditorAccessible(static_cast<QPlainTextEdit*>(object));
    }
    return nullptr;
}

} // namespace

void guardInputEditor(QPlainTextEdit* editor) {
    installAccessibleFactoryOnce<makeInterface>();
    editor->setProperty(kGuarded, true);
}

} // namespace vextrel
