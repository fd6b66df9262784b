#pragma once

#include <QColor>
#include <QString>

#include <array>

class QLabel;

namespace vextrel {

inline constexpr const char* kLogoText = "Vextrel Encryption App";
inline constexpr int kLogoPixelSize = 24;

// Character i of the logo takes colour i modulo 8: greens, teals and limes.
inline constexpr std::array<QRgb, 8> kLogoColours = {
    0xFF4CAF50, // green
    0xFF8BC34A, // light green
    0xFF64FFDA, // teal accent
    0xFFEEFF41, // lime accent
    0xFF69F0AE, // green accent
    0xFFB2FF59, // light green accent
    0xFF009688, // teal
    0xFFCDDC39, // lime
};

// The product logo: one line of the name with each character in bold 24 px in its own colour.
// Meant for the black dialogs.
QLabel* makeLogo();

} // namespace vextrel
