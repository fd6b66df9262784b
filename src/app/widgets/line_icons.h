#pragma once

#include <QColor>
#include <QIcon>

namespace vextrel {

// Small line drawings for the screens' buttons, painted at whatever size and pixel density
// they are shown, so they stay sharp at every scale and need no image files.
enum class LineIcon {
    Eye,       // the passwords are hidden: press to show them
    EyeStruck, // the passwords are shown: press to hide them
    Clear,     // a cross in a circle
    Paste,     // a clipboard
    Copy,      // two overlapping sheets
};

QIcon makeLineIcon(LineIcon icon, const QColor& colour);

} // namespace vextrel
