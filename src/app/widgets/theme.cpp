#include "widgets/theme.h"

#include <QApplication>
#include <QPushButton>
#include <QStyleFactory>

namespace vextrel {

QColor seedTint(double saturation, double lightness) {
    const QColor seed = QColor::fromRgb(kSeedColour);
    return QColor::fromHslF(seed.hslHueF(), static_cast<float>(saturation),
                            static_cast<float>(lightness));
}

namespace {

QColor tint(double saturation, double lightness) {
    return seedTint(saturation, lightness);
}

QString hex(const QColor& colour) {
    return colour.name(QColor::HexRgb);
}

const char* toneName(Tone tone) {
    switch (tone) {
    case Tone::Blue:
        return "blue";
    case Tone::Green:
        return "green";
    case Tone::Red:
        return "red";
    case Tone::Black:
        return "black";
    case Tone::Standard:
        break;
    }
    return "standard";
}

struct ToneColours {
    Tone tone;
    QRgb normal;
    QRgb hover;
    QRgb pressed;
};

// Material blue, green and red at the shades where white text stays readable.
constexpr ToneColours kToneColours[] = {
    {Tone::Blue, 0xFF1976D2, 0xFF1E88E5, 0xFF0D47A1},
    {Tone::Green, 0xFF388E3C, 0xFF43A047, 0xFF1B5E20},
    {Tone::Red, 0xFFD32F2F, 0xFFE53935, 0xFFB71C1C},
    {Tone::Black, 0xFF000000, 0xFF303030, 0xFF000000},
};

} // namespace

QPalette makePalette() {
    const QColor seed = QColor::fromRgb(kSeedColour);
    const QColor window = tint(0.40, 0.97);
    const QColor button = tint(0.55, 0.90);
    const QColor onSurface = tint(0.15, 0.12);
    const QColor disabledText = tint(0.05, 0.62);

    // The two-colour constructor derives the bevel shades (light, mid, dark, shadow) that
    // Fusion draws frames with.
    QPalette palette(button, window);
    palette.setColor(QPalette::WindowText, onSurface);
    palette.setColor(QPalette::Text, onSurface);
    palette.setColor(QPalette::ButtonText, tint(0.60, 0.22));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, tint(0.40, 0.94));
    palette.setColor(QPalette::Highlight, seed);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, seed);
    palette.setColor(QPalette::LinkVisited, seed.darker(130));
    palette.setColor(QPalette::PlaceholderText, tint(0.08, 0.47));
    palette.setColor(QPalette::ToolTipBase, tint(0.10, 0.20));
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::BrightText, Qt::white);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    palette.setColor(QPalette::Disabled, QPalette::Button, tint(0.10, 0.90));
    return palette;
}

QString makeStyleSheet() {
    // One focus ring for every control: 3 px of the seed on the light window (6.8:1 against
    // it), of a light tint on the black dialog panels (over 10:1); no dotted box inside.
    const QString ringOnLight = hex(QColor::fromRgb(kFocusRingOnLight));
    const QString ringOnDark = hex(QColor::fromRgb(kFocusRingOnDark));
    QString sheet = QStringLiteral("QPushButton {"
                                   " background-color: %1; color: %2; outline: none;"
                                   " border: 3px solid transparent; border-radius: 18px;"
                                   " padding: 5px 17px; min-height: 22px; }"
                                   "QPushButton:hover { background-color: %3; }"
                                   "QPushButton:pressed { background-color: %4; }"
                                   "QPushButton:disabled { background-color: %5; color: %6; }")
                        .arg(hex(tint(0.55, 0.90)), hex(tint(0.60, 0.22)), hex(tint(0.55, 0.86)),
                             hex(tint(0.55, 0.80)), hex(tint(0.10, 0.90)), hex(tint(0.05, 0.62)));
    for (const ToneColours& colours : kToneColours) {
        const QString selector =
            QStringLiteral("QPushButton[tone=\"%1\"]").arg(QLatin1String(toneName(colours.tone)));
        sheet +=
            QStringLiteral("%1 { background-color: %2; color: white; }"
                           "%1:hover { background-color: %3; }"
                           "%1:pressed { background-color: %4; }")
                .arg(selector, hex(QColor::fromRgb(colours.normal)),
                     hex(QColor::fromRgb(colours.hover)), hex(QColor::fromRgb(colours.pressed)));
    }
    // A disabled button that says what is going on ("Cancelling...") keeps text that can be
    // read: over 5:1 against its grey, where the usual disabled grey gives about 2:1.
    sheet += QStringLiteral("QPushButton[statusWhenDisabled=\"true\"]:disabled { color: %1; }")
                 .arg(hex(tint(0.10, 0.38)));
    // After the tones, so that the ring wins over them; the panel's id wins over both.
    sheet += QStringLiteral("QPushButton:focus { border-color: %1; }"
                            "QWidget#panel QPushButton:focus { border-color: %2; }"
                            "QToolButton { border: 3px solid transparent; border-radius: 8px;"
                            " outline: none; padding: 1px; }"
                            "QToolButton:hover { background-color: %3; }"
                            "QToolButton:focus { border-color: %1; }")
                 .arg(ringOnLight, ringOnDark, hex(tint(0.55, 0.90)));
    // Scroll bars of the fields and the file list: a thumb clearly darker than its track
    // (the dialogs set their own on the black panel).
    sheet +=
        QStringLiteral("QScrollBar:vertical { background: %1; width: 12px; border: none; }"
                       "QScrollBar:horizontal { background: %1; height: 12px; border: none; }"
                       "QScrollBar::handle { background: %2; border-radius: 4px; margin: 2px; }"
                       "QScrollBar::handle:hover { background: %3; }"
                       "QScrollBar::handle:vertical { min-height: 24px; }"
                       "QScrollBar::handle:horizontal { min-width: 24px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
            .arg(hex(tint(0.30, 0.92)), hex(tint(0.25, 0.52)), hex(tint(0.35, 0.42)));
    return sheet;
}

void applyTheme(QApplication& app) {
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setPalette(makePalette());
    app.setStyleSheet(makeStyleSheet());
}

QPushButton* makeButton(const QString& text, Tone tone, const QString& objectName,
                        QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setProperty("tone", QString::fromLatin1(toneName(tone)));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace vextrel
