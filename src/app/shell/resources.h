#pragma once

#include <QFont>
#include <QString>

namespace vextrel {

// The images and fonts are compiled into this static library; its resource object is only
// linked in when something refers to it, so every program that shows the shell calls this once
// after creating its QApplication.
void initResources();

inline constexpr const char* kHieroglyphFontPath = ":/assets/fonts/vextrel_h.ttf";
inline constexpr const char* kHieroglyphFamily = "vextrel_h";

// Makes the hieroglyph font family available to the screens. Returns false when the font is not
// among the resources or cannot be loaded; the rest of the application works without it.
bool registerHieroglyphFont();

inline constexpr const char* kUiFontPaths[] = {":/assets/fonts/VextrelSans-Regular.ttf",
                                               ":/assets/fonts/VextrelSans-Bold.ttf"};
inline constexpr const char* kUiFamily = "Vextrel Sans";

// Makes the window's own text font available, so that every label, field and button looks the
// same on every machine whatever fonts it has. Returns false when a weight cannot be loaded.
bool registerUiFont();

// The application's font: the bundled family at the size the platform gives.
QFont uiFont(const QFont& platformFont);

} // namespace vextrel
