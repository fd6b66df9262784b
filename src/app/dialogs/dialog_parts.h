#pragma once

#include <QString>

class QLabel;

namespace vextrel {

inline constexpr const char* kAppIconPath = ":/assets/images/appicon.png";
inline constexpr const char* kAppIconGreenPath = ":/assets/images/appicon_green.png";

// The application icon at the top of a dialog: 40 by 40, drawn from the larger image so it
// stays sharp on high-density screens.
QLabel* makeDialogIcon(const QString& path);

} // namespace vextrel
