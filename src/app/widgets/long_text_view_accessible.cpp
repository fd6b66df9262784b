/*
 * Presents a LongTextView to assistive technology as a read-only text field. Qt asks
 * makeInterface() for an object by class name, and the adapter it returns forwards each call to
 * the view, holding no text or selection of its own. Offsets are narrowed to the int that Qt's
 * interface uses, and points are converted between screen and viewport coordinates on the way.
 */
#include "widgets/long_text_view_accessible.h"

#include "widgets/editable_text_accessible.h"
#include "widgets/long_text_view.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <algorithm>

namespace vextrel {

namespace {

class LongTextViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LongTextViewAccessible(LongTextView* view)
        : QAccessibleWidget(view, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            // The cast is needed because the text interface is a second base class at another
            // address; a plain `this` turned into void* would point to the wrong one.
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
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
        // The view has at most one selection, so index 0 is the only valid one; for others both
        // offsets stay 0.
        if (selectionIndex == 0 && view()->hasSelection()) {
            *startOffset = static_cast<int>(view()->selectionStart());
            *endOffset = static_cast<int>(view()->selectionEnd());
        }
    }
    int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        view()->setSelection(startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) {
            // Collapses the selection to its later end, the position cursorPosition() reports.
            view()->setSelection(view()->selectionEnd(), view()->selectionEnd());
        }
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0) {
            view()->setSelection(startOffset, endOffset);
        }
    }
    int cursorPosition() const override { return static_cast<int>(view()->selectionEnd()); }
    void setCursorPosition(int position) override { view()->setSelection(position, position); }
    // A negative end means the end of the text, and an end before the start gives an empty string.
    // For a text of 5 characters, (2, -1) returns the last three and (3, 1) nothing.
    QString text(int startOffset, int endOffset) const override {
        const qsizetype size = view()->text().size();
        const qsizetype start = std::clamp<qsizetype>(startOffset, 0, size);
        const qsizetype end = endOffset < 0 ? size : std::clamp<qsizetype>(endOffset, start, size);
        return view()->text().mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(view()->text().size()); }
    QRect characterRect(int offset) const override {
        const QRect rect = view()->characterRect(offset);
        // Tested before mapping, since a null rectangle moved to screen coordinates would look
        // like a real position.
        if (rect.isNull()) {
            return {};
        }
        return QRect(view()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return static_cast<int>(view()->offsetAt(view()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int startIndex, int /*endIndex*/) override {
        view()->scrollToOffset(startIndex);
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    LongTextView* view() const { return static_cast<LongTextView*>(widget()); }
};

QAccessibleInterface* makeInterface(const QString& className, QObject* object) {
    // The class name is what makes the downcast below valid; returning null for other classes lets
    // Qt try elsewhere.
    if (className == QLatin1String("vextrel::LongTextView") && object != nullptr &&
        object->isWidgetType()) {
        return new LongTextViewAccessible(static_cast<LongTextView*>(object));
    }
    return nullptr;
}

} // namespace

void installLongTextViewAccessibility() {
    installAccessibleFactoryOnce<makeInterface>();
}

} // namespace vextrel
