#include "screens/files/file_list_accessible.h"

#include "screens/files/file_card.h"
#include "screens/files/file_list.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace vextrel {

namespace {

// A card is a list item that a press removes, as a click does.
class FileCardAccessible : public QAccessibleWidget {
public:
    explicit FileCardAccessible(FileCard* card) : QAccessibleWidget(card, QAccessible::ListItem) {}

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override {
        if (actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        // Nothing behind an open dialog, nor a disabled card, can be pressed.
        if (widget()->isEnabled()) {
            static_cast<FileCard*>(widget())->click();
        }
    }
};

QAccessibleInterface* makeInterface(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    if (className == QLatin1String("vextrel::FileCard")) {
        return new FileCardAccessible(static_cast<FileCard*>(object));
    }
    if (className == QLatin1String("vextrel::FileList")) {
        return new QAccessibleWidget(static_cast<FileList*>(object), QAccessible::List);
    }
    return nullptr;
}

} // namespace

void installFileListAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    (void)installed;
}

} // namespace vextrel
