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

// The keyboard focus ring: on the light window and its fields, and on the black dialog panels.
inline constexpr QRgb kFocusRingOnLight = kSeedColour;
inline constexpr QRgb kFocusRingOnDark = 0xFFC6B4E8;
inline constexpr int kFocusRingWidth = 3;

// Secondary drawings and text: the drop zone's drawing, a file card's path and remove mark.
inline constexpr QRgb kSecondaryGrey = 0xFF616161;

// The large text of the files screen: the drop zone's words and the destination folder's name.
inline constexpr int kLargeTextPixelSize = 20;

// The corner of a file card and of the destination band's highlight.
inline constexpr int kCardCornerRadius = 8;

// A colour of the seed's hue with the given saturation and lightness (both 0..1): the tinted
// surfaces of the title bar, the cards and the bands.
QColor seedTint(double saturation, double lightness);

// A button's colour role. The coloured tones carry white text; Standard follows the palette.
enum class Tone { Standard, Blue, Green, Red, Black };

// A light palette whose surfaces and accents are tints and shades of the seed colour.
QPalette makePalette();

// Rounded buttons with generous padding in every tone; everything else is drawn by Fusion. A
// button with the property "statusWhenDisabled" set keeps readable text while disabled.
QString makeStyleSheet();

// Fusion, the seed palette and the button sheet, for the whole application.
void applyTheme(QApplication& app);

// Buttons are built here so that every one has its tone, object name and accessible name.
QPushButton* makeButton(const QString& text, Tone tone, const QString& objectName,
                        QWidget* parent = nullptr);

} // namespace vextrel
