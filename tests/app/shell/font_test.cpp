#include "shell/resources.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>

#include <gtest/gtest.h>

namespace vextrel {
namespace {

TEST(HieroglyphFont, LoadsUnderItsFamilyWithAGlyphForEveryCiphertextCharacter) {
    ASSERT_TRUE(registerHieroglyphFont());
    EXPECT_TRUE(QFontDatabase::families().contains(QString::fromLatin1(kHieroglyphFamily)));

    QFile file(QString::fromLatin1(kHieroglyphFontPath));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QRawFont font(file.readAll(), 24);
    ASSERT_TRUE(font.isValid());
    EXPECT_EQ(font.familyName(), QString::fromLatin1(kHieroglyphFamily));
    const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=");
    ASSERT_EQ(alphabet.size(), 65);
    QList<quint32> glyphs;
    for (const QChar c : alphabet) {
        EXPECT_TRUE(font.supportsCharacter(c)) << c.toLatin1();
        glyphs.append(font.glyphIndexesForString(QString(c)).value(0));
    }
    // Each character is drawn as its own sign.
    std::sort(glyphs.begin(), glyphs.end());
    EXPECT_EQ(std::adjacent_find(glyphs.begin(), glyphs.end()), glyphs.end());
}

// The window draws in its own font on every machine: both weights load under their family, the
// application uses it, and the text people write in a file name or a message has its glyphs.
TEST(UiFont, BothWeightsLoadAndTheApplicationDrawsInThem) {
    ASSERT_TRUE(registerUiFont());
    EXPECT_EQ(QApplication::font().families(), QStringList{QString::fromLatin1(kUiFamily)});
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), QString::fromLatin1(kUiFamily));

    const QString sample =
        QStringLiteral("Grüße, Ελληνικά, Кириллица \u2013 \u201cŁódź\u201d \u2026 \u20ac");
    for (const char* path : kUiFontPaths) {
        QFile file(QString::fromLatin1(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path;
        const QRawFont font(file.readAll(), 12);
        ASSERT_TRUE(font.isValid()) << path;
        EXPECT_EQ(font.familyName(), QString::fromLatin1(kUiFamily)) << path;
        for (const QChar c : sample) {
            EXPECT_TRUE(font.supportsCharacter(c))
                << path << " U+" << std::hex << static_cast<int>(c.unicode());
        }
    }
    QFont bold = QApplication::font();
    bold.setWeight(QFont::Bold);
    EXPECT_EQ(QFontInfo(bold).styleName(), QStringLiteral("Bold"));
}

} // namespace
} // namespace vextrel
