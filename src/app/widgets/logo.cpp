/*
 * Builds a label whose rich text wraps each character in its own coloured span. The accessible
 * name gets the plain text, because the label's own text is markup.
 */
#include "widgets/logo.h"

#include <QLabel>

namespace vextrel {

QLabel* makeLogo() {
    const QString name = QString::fromLatin1(kLogoText);
    QString html;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Colours repeat along the name: character 9 takes entry 1, since 9 % 8 = 1.
        const QChar c = name.at(i);
        // A span holding only a space would be collapsed away by the rich-text reader.
        const QString glyph = c == QLatin1Char(' ') ? QStringLiteral("&nbsp;") : QString(c);
        // The glyph goes in unescaped, so the name must not contain '<' or '&'.
        html += QStringLiteral("<span style=\"color:%1\">%2</span>")
                    .arg(QColor::fromRgb(
                             kLogoColours[static_cast<std::size_t>(i) % kLogoColours.size()])
                             .name(),
                         glyph);
    }
    auto* logo = new QLabel;
    logo->setObjectName(QStringLiteral("logo"));
    logo->setAccessibleName(name);
    logo->setTextFormat(Qt::RichText);
    logo->setAlignment(Qt::AlignCenter);
    QFont font = logo->font();
    font.setPixelSize(kLogoPixelSize);
    font.setWeight(QFont::Bold);
    logo->setFont(font);
    logo->setText(html);
    return logo;
}

} // namespace vextrel
