#pragma once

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

} // namespace vextrel
