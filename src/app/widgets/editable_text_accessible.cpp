/*
 * Decides when assistive technology may edit a field, and routes a change of its value through
 * replaceText, where subclasses apply that decision.
 */
#include "widgets/editable_text_accessible.h"

#include <QVariant>
#include <QWidget>

namespace vextrel {

bool takesAssistiveEdits(const QWidget* field) {
    if (field == nullptr || !field->isEnabled()) {
        return false;
    }
    // A widget without this property yields an invalid variant, which reads as false, so it counts
    // as writable.
    const QVariant readOnly = field->property("readOnly");
    return !readOnly.toBool();
}

// The interfaces are separate base classes at different addresses, so the pointer must be cast to
// the exact base before it becomes void*.
void* EditableTextAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    if (type == QAccessible::EditableTextInterface) {
        return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

void EditableTextAccessible::setText(QAccessible::Text t, const QString& text) {
    if (t != QAccessible::Value) {
        QAccessibleWidget::setText(t, text);
        return;
    }
    replaceText(0, characterCount(), text);
}

} // namespace vextrel
