#include "app_test_support.h"
#include "dialogs/scroll_bar_dialog.h"
#include "wait/wait_screen.h"
#include "widgets/logo.h"

#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

namespace vextrel::test {
namespace {

class MessageDialog : public WindowTest {
protected:
    QString shownText(QDialog* dialog) const {
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("messageText"));
        return label != nullptr ? label->text() : QStringLiteral("<no text>");
    }
};

struct AboutRuleCase {
    const char* name;
    QString given;
    bool showsAbout;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const AboutRuleCase& c, std::ostream* out) {
    *out << c.name;
}

class AboutRule : public MessageDialog, public testing::WithParamInterface<AboutRuleCase> {};

TEST_P(AboutRule, OnlyTheExactWordShowsTheAboutText) {
    const AboutRuleCase& c = GetParam();
    QDialog* dialog = common_.messageUser(c.given, screen());
    const QString expected = c.showsAbout ? common_.aboutText + common_.openSourceText : c.given;
    EXPECT_EQ(shownText(dialog), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AboutRule,
    testing::Values(AboutRuleCase{"Exact", QStringLiteral("about"), true},
                    AboutRuleCase{"Capital", QStringLiteral("About"), false},
                    AboutRuleCase{"AllCapitals", QStringLiteral("ABOUT"), false},
                    AboutRuleCase{"LeadingSpace", QStringLiteral(" about"), false},
                    AboutRuleCase{"TrailingNewline", QStringLiteral("about\n"), false},
                    AboutRuleCase{"Ordinary",
                                  QStringLiteral("Password cannot be right, min "
                                                 "length is 8."),
                                  false},
                    AboutRuleCase{"Markup", QStringLiteral("<b>not bold</b>"), false}),
    [](const testing::TestParamInfo<AboutRuleCase>& p) { return std::string(p.param.name); });

TEST(AboutText, FifteenParagraphsWithTheFixedOpeningAndMaker) {
    const Common common;
    const QStringList paragraphs = common.aboutText.split(QStringLiteral("\n\n"));
    ASSERT_EQ(paragraphs.size(), 15);
    EXPECT_TRUE(paragraphs.first().startsWith(
        QStringLiteral("Vextrel Encryption App (App version 1.0.0) enables the encryption of "
                       "files and text blocks using streams of cipher data seeded using the "
                       "encryption password.")));
    EXPECT_EQ(Common::appVersion, QStringLiteral("App version 1.0.0"));
    // The password fields are obscured by default; the text must say so.
    EXPECT_TRUE(paragraphs.at(4).contains(QStringLiteral("hidden by default")));
    EXPECT_TRUE(
        paragraphs.at(14).contains(QStringLiteral("the Vextrel Encryption App developers")));
    EXPECT_TRUE(paragraphs.at(14).contains(QStringLiteral("no support service")));
}

TEST(AboutText, OpenSourceNoticeListsEachComponentWithLicenceAndReference) {
    const Common common;
    QStringList lines = common.openSourceText.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 7);
    EXPECT_TRUE(lines.at(0).isEmpty());
    EXPECT_TRUE(lines.at(1).isEmpty()) << "an empty line must separate it from the About text";
    EXPECT_FALSE(lines.at(2).isEmpty());
    EXPECT_TRUE(lines.at(3).isEmpty());
    lines = lines.mid(4);
    const QRegularExpression component(QStringLiteral("^.+ \\(.+\\) \u2013 https://\\S+$"));
    for (const QString& line : lines) {
        EXPECT_TRUE(component.match(line).hasMatch()) << line.toStdString();
    }
    for (const char* expected : {"Qt 6 (LGPL-3.0)", "OpenSSL (Apache-2.0)",
                                 "Noto Sans Egyptian Hieroglyphs (SIL OFL 1.1)"}) {
        EXPECT_EQ(lines.filter(QString::fromUtf8(expected)).size(), 1) << expected;
    }
}

TEST_F(MessageDialog, ClosesByOkAndByAClickOutsideAndReportsIt) {
    for (const bool byOk : {true, false}) {
        int closed = 0;
        QDialog* dialog = common_.messageUser(QStringLiteral("hello"), screen(), [&] { ++closed; });
        ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
        if (byOk) {
            click(dialog->findChild<QPushButton*>(QStringLiteral("okButton")));
        } else {
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        }
        EXPECT_TRUE(waitUntil([&] { return closed == 1; })) << (byOk ? "OK" : "outside");
        settle();
        EXPECT_EQ(topDialog(), nullptr);
    }
}

TEST_F(MessageDialog, LongTextScrollsWhileOkStaysInView) {
    QDialog* dialog =
        common_.messageUser(QStringLiteral("A line of a long message. ").repeated(400), screen());
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
    auto* frame = qobject_cast<ScrollBarDialog*>(dialog);
    ASSERT_NE(frame, nullptr);
    QScrollBar* bar = frame->scrollController();
    EXPECT_EQ(frame->scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_GT(bar->maximum(), 0);

    auto* panel = frame->panel();
    EXPECT_LE(panel->width(), 600);
    EXPECT_LE(panel->height(), 700);
    EXPECT_TRUE(frame->rect().contains(panel->geometry())) << "the panel leaves the window";
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("okButton"));
    const QRect okInPanel(ok->mapTo(panel, QPoint()), ok->size());
    EXPECT_TRUE(panel->rect().contains(okInPanel)) << "OK is out of view";
    bar->setValue(bar->maximum());
    EXPECT_TRUE(ok->isVisible());
}

TEST_F(MessageDialog, ShortTextGivesASmallPanel) {
    QDialog* dialog = common_.messageUser(QStringLiteral("Short."), screen());
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
    auto* frame = qobject_cast<ScrollBarDialog*>(dialog);
    EXPECT_LT(frame->panel()->width(), 300);
    EXPECT_EQ(frame->scrollController()->maximum(), 0);
}

TEST(Logo, TwentyTwoBoldCharactersInTheEightColoursInTurn) {
    std::unique_ptr<QLabel> logo(Common::makeLogo());
    EXPECT_EQ(logo->font().pixelSize(), 24);
    EXPECT_EQ(logo->font().weight(), QFont::Bold);
    const QRegularExpression span(
        QStringLiteral("<span style=\"color:(#[0-9a-f]{6})\">([^<]+)</span>"));
    QStringList characters;
    int index = 0;
    for (const QRegularExpressionMatch& match : span.globalMatch(logo->text())) {
        const QColor expected = QColor::fromRgb(kLogoColours[static_cast<std::size_t>(index % 8)]);
        EXPECT_EQ(QColor(match.captured(1)), expected) << "character " << index;
        characters.append(match.captured(2));
        ++index;
    }
    EXPECT_EQ(index, 22);
    EXPECT_EQ(characters.join(QString()).replace(QStringLiteral("&nbsp;"), QStringLiteral(" ")),
              QStringLiteral("Vextrel Encryption App"));
}

class WaitDialog : public WindowTest {
protected:
    int openWaitScreens() const { return window_->findChildren<WaitScreen*>().size(); }
};

TEST_F(WaitDialog, ShowTwiceOpensOneAndHideTwiceClosesOne) {
    common_.showWait(screen(), QStringLiteral("enc"));
    common_.showWait(screen(), QStringLiteral("dec"));
    EXPECT_TRUE(Common::waitShowing);
    EXPECT_EQ(openWaitScreens(), 1);
    EXPECT_EQ(window_->findChild<WaitScreen*>()->mode, QStringLiteral("enc"));

    // A dialog opened above the wait screen must survive its closing.
    QDialog* message = common_.messageUser(QStringLiteral("on top"), screen());
    common_.disappearWait(screen());
    EXPECT_FALSE(Common::waitShowing);
    settle();
    EXPECT_EQ(openWaitScreens(), 0);
    common_.disappearWait(screen());
    settle();
    EXPECT_EQ(topDialog(), message);
}

TEST_F(WaitDialog, SharedBetweenEveryCommon) {
    const Common other;
    common_.showWait(screen(), QStringLiteral("enc"));
    other.showWait(screen(), QStringLiteral("enc"));
    EXPECT_EQ(openWaitScreens(), 1);
    other.disappearWait(screen());
    settle();
    EXPECT_EQ(openWaitScreens(), 0);
}

TEST_F(WaitDialog, OnlyDisappearWaitClosesIt) {
    common_.showWait(screen(), QStringLiteral("dec"));
    OverlayDialog* dialog = topDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    settle();
    EXPECT_EQ(topDialog(), dialog);
    EXPECT_TRUE(Common::waitShowing);
}

} // namespace
} // namespace vextrel::test
