#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QApplication;
class QPushButton;
class QWidget;

namespace vextrel {

// The one seed the whole look is derived from: deep purple.
inline constexpr QRgb kSeedColour = 0xFF673AB7;

// Colours named by the messages and the wait screen.
inline constexpr QRgb kBlueAccent = 0xFF448AFF;
inline constexpr QRgb kGreenAccent = 0xFF69F0AE;
inline constexpr QRgb kPinkAccent = 0xFFF06292;
inline constexpr QRgb kFailureRed = 0xFFB71C1C;

// A button's colour role. The coloured tones carry white text; Standard follows the palette.
enum class Tone { Standard, Blue, Green, Red, Black };

// A light palette whose surfaces and accents are tints and shades of the seed colour.
QPalette makePalette();

// Rounded buttons with generous padding in every tone; everything else is drawn by Fusion.
QString makeStyleSheet();

// Fusion, the seed palette and the button sheet, for the whole application.
void applyTheme(QApplication& app);

// Buttons are built here so that every one has its tone, object name and accessible name.
QPushButton* makeButton(const QString& text, Tone tone, const QString& objectName,
                        QWidget* parent = nullptr);

} // namespace vextrel
