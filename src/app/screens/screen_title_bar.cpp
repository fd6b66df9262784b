#include "screens/screen_title_bar.h"

#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace vextrel {

ScreenTitleBar::ScreenTitleBar(const QString& decryptLabel, const QString& encryptLabel,
                               QWidget* parent)
    : QWidget(parent),
      decryptButton_(makeButton(decryptLabel, Tone::Black, QStringLiteral("decryptButton"))),
      encryptButton_(makeButton(encryptLabel, Tone::Green, QStringLiteral("encryptButton"))) {
    setObjectName(QStringLiteral("screenTitleBar"));
    // A tinted band like an application bar, so the two run buttons read as the screen's head.
    setAutoFillBackground(true);
    QPalette band = palette();
    band.setColor(QPalette::Window, seedTint(0.45, 0.90));
    setPalette(band);

    for (QPushButton* button : {decryptButton_, encryptButton_}) {
        QFont font = button->font();
        font.setWeight(QFont::DemiBold);
        button->setFont(font);
        button->setAutoDefault(false);
    }

    // Equal free space before, between and after the buttons.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 10, 8, 10);
    layout->setSpacing(8);
    layout->addStretch(1);
    layout->addWidget(decryptButton_);
    layout->addStretch(1);
    layout->addWidget(encryptButton_);
    layout->addStretch(1);
}

} // namespace vextrel
