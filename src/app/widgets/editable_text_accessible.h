#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>

class QWidget;

namespace vextrel {

// Whether an assistive technology may change the text of `field`: only while a person could
// type into it, that is while it is enabled and not read-only. Behind an open dialog every
// field of the window is disabled.
bool takesAssistiveEdits(const QWidget* field);

// What the window's own accessible interfaces for editable texts share: the text and editable
// text interfaces handed out, a change of the value made as a replacement of the whole text,
// and every change (set, insert, delete, paste, cut) going through replaceText, where each
// refuses it while takesAssistiveEdits says no.
class EditableTextAccessible : public QAccessibleWidget,
                               public QAccessibleTextInterface,
                               public QAccessibleEditableTextInterface {
public:
    explicit EditableTextAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override;
    void setText(QAccessible::Text t, const QString& text) override;

    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }
    void deleteText(int startOffset, int endOffset) override {
        replaceText(startOffset, endOffset, {});
    }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
};

// Installs `factory` with Qt's accessibility once per factory, however often it is called.
template <QAccessible::InterfaceFactory factory>
void installAccessibleFactoryOnce() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

} // namespace vextrel
