/*
 * Lays out a note and a button, centred between two stretches, and runs the launch check last. A
 * click on the button has the root that shows this screen put a new text screen in its place.
 */
#include "ui_text_files_placeholder.h"

#include "launcher.h"
#include "my_app.h"
#include "text_block.h"
#include "theme.h"
#include "ui_text.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace vextrel {

FilesPlaceholder::FilesPlaceholder(PlatformSeams seams, QWidget* parent)
    : QWidget(parent), seams_(std::move(seams)) {
    setObjectName(QStringLiteral("filesPlaceholder"));
    auto* note =
        new TextBlock(QStringLiteral("The files screen will appear here."), Qt::AlignHCenter);
    note->setObjectName(QStringLiteral("note"));
    QPushButton* text =
        makeButton(QStringLiteral("Text"), Tone::Standard, QStringLiteral("textButton"));
    connect(text, &QPushButton::clicked, this, [this] {
        TextScreenOptions options;
        // Copied rather than moved, because this screen stays in use with its own seams if no root
        // shows it and the replacement is refused.
        options.seams = seams_;
        MyApp::replaceScreen(this, new UIPageTextMode(std::move(options)));
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    layout->addStretch();
    layout->addWidget(note);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addStretch();
    launcher(this, common_, seams_);
}

} // namespace vextrel
