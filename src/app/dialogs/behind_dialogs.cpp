#include "dialogs/behind_dialogs.h"

#include <QVariant>
#include <QWidget>

namespace vextrel {

namespace {

// Set on the parts of a window that a dialog disabled, and only on those.
constexpr const char* kBlockedBehindDialog = "vextrelBlockedBehindDialog";

} // namespace

void updateReachBehindDialogs(QWidget* window, const QWidget* top, const QWidget* leaving) {
    if (window == nullptr) {
        return;
    }
    const QObjectList children = window->children();
    for (QObject* child : children) {
        // A window that is deleting its children holds the places of those already gone.
        if (child == nullptr || !child->isWidgetType() || child == leaving) {
            continue;
        }
        auto* part = static_cast<QWidget*>(child);
        // Windows of their own (a picker, a standalone dialog) are not parts of this one.
        if (part->isWindow()) {
            continue;
        }
        const bool blocked = part->property(kBlockedBehindDialog).toBool();
        const bool behind = top != nullptr && part != top;
        if (behind && !blocked && !part->testAttribute(Qt::WA_ForceDisabled)) {
            part->setProperty(kBlockedBehindDialog, true);
            part->setEnabled(false);
        } else if (!behind && blocked) {
            part->setProperty(kBlockedBehindDialog, QVariant());
            part->setEnabled(true);
        }
    }
}

} // namespace vextrel
