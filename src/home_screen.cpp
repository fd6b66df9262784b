#include "home_screen.h"

#include "launcher.h"
#include "text_block.h"
#include "theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vextrel {

QWidget* makeHomeScreen() {
    return new PlaceholderScreen;
}

PlaceholderScreen::PlaceholderScreen(PlatformSeams seams, QWidget* parent)
    : QWidget(parent), seams_(std::move(seams)) {
    setObjectName(QStringLiteral("placeholderScreen"));

    auto* title = new QLabel(QStringLiteral("Vextrel Encryption App"));
    title->setObjectName(QStringLiteral("title"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(24);
    titleFont.setWeight(QFont::Bold);
    title->setFont(titleFont);
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, QColor::fromRgb(kSeedColour));
    title->setPalette(titlePalette);
    title->setAlignment(Qt::AlignCenter);

    auto* note = new TextBlock(QStringLiteral("The text and files screens will appear here."),
                               Qt::AlignHCenter);
    note->setObjectName(QStringLiteral("note"));

    QPushButton* about =
        makeButton(QStringLiteral("About"), Tone::Standard, QStringLiteral("aboutButton"));
    connect(about, &QPushButton::clicked, this,
            [this] { common_.messageUser(QStringLiteral("about"), this); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    layout->addStretch();
    layout->addWidget(title);
    layout->addWidget(note);
    layout->addSpacing(8);
    layout->addWidget(about, 0, Qt::AlignHCenter);
    layout->addStretch();

    launcher(this, common_, seams_);
}

} // namespace vextrel
