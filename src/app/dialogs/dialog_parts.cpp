/*
 * Makes the icon label at the head of a dialog; one constant sets both the label's fixed size and
 * the pixmap's requested size, so the two stay in step.
 */
#include "dialogs/dialog_parts.h"

#include <QIcon>
#include <QLabel>

namespace vextrel {

QLabel* makeDialogIcon(const QString& path) {
    constexpr int kIconSize = 40;
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("appIcon"));
    icon->setAccessibleName(QStringLiteral("Vextrel Encryption App"));
    icon->setProperty("imagePath", path);
    icon->setFixedSize(kIconSize, kIconSize);
    icon->setPixmap(QIcon(path).pixmap(QSize(kIconSize, kIconSize)));
    return icon;
}

} // namespace vextrel
