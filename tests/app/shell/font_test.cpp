#include "shell/resources.h"

#include <QFile>
#include <QFontDatabase>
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

} // namespace
} // namespace vextrel
