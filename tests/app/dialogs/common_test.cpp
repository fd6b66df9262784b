/*
 * Checks the message dialog, the About text, the logo and the wait screen through the widgets and
 * texts that Common produces. The window tests open a dialog over the test screen, find its parts
 * by object name and act on them as a person would. Closing a dialog deletes it later, so they
 * call settle() before they look at what is left. The flag for a showing wait screen is shared by
 * the whole process, which is why the window fixture resets it around each test.
 */
#include "app_test_support.h"
#include "dialogs/scroll_bar_dialog.h"
#include "wait/wait_screen.h"
#include "widgets/logo.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace vextrel::test {
namespace {

class MessageDialog : public WindowTest {
protected:
    // A dialog without the label gives a marker text, so the comparison fails readably instead of
    // dereferencing null.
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
    // The whole word must match, case included: "about" gives the About text with the open source
    // notice appended, while "about\n" is shown as it came.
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
    // Empty lines separate the paragraphs, so adding or removing one shifts the positions read
    // below. The size assertion stops the test before at(14) could run past the end.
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
    // Four lines of preamble and at least the three components looked up at the end: 4 + 3 = 7.
    ASSERT_GE(lines.size(), 7);
    EXPECT_TRUE(lines.at(0).isEmpty());
    EXPECT_TRUE(lines.at(1).isEmpty()) << "an empty line must separate it from the About text";
    EXPECT_FALSE(lines.at(2).isEmpty());
    EXPECT_TRUE(lines.at(3).isEmpty());
    lines = lines.mid(4);
    // A name, a licence in parentheses, an en dash and an https reference with nothing after it. A
    // trailing newline in the notice would leave an empty last line, which fails this match.
    const QRegularExpression component(QStringLiteral("^.+ \\(.+\\) \u2013 https://\\S+$"));
    for (const QString& line : lines) {
        EXPECT_TRUE(component.match(line).hasMatch()) << line.toStdString();
    }
    for (const char* expected : {"Qt 6 (LGPL-3.0)", "OpenSSL (Apache-2.0)",
                                 "Noto Sans Egyptian Hieroglyphs (SIL OFL 1.1)"}) {
        // Exactly one hit, so both a missing component and one listed twice fail.
        EXPECT_EQ(lines.filter(QString::fromUtf8(expected)).size(), 1) << expected;
    }
}

TEST_F(MessageDialog, ClosesByOkAndByAClickOutsideAndReportsIt) {
    for (const bool byOk : {true, false}) {
        // Starts from zero on each pass, so a close reported by the OK pass cannot satisfy the
        // pass that clicks outside.
        int closed = 0;
        QDialog* dialog = common_.messageUser(QStringLiteral("hello"), screen(), [&] { ++closed; });
        ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
        if (byOk) {
            click(dialog->findChild<QPushButton*>(QStringLiteral("okButton")));
        } else {
            // The dialog's own corner lies clear of its panel, so a click there counts as outside.
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        }
        EXPECT_TRUE(waitUntil([&] { return closed == 1; })) << (byOk ? "OK" : "outside");
        settle();
        EXPECT_EQ(topDialog(), nullptr);
    }
}

TEST_F(MessageDialog, LongTextScrollsWhileOkStaysInView) {
    // The sentence has 26 characters with its trailing space, so this makes 10,400, far more than
    // the panel can show at once.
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
    // The button's corner is translated into the panel's coordinates, since its own geometry is
    // relative to its direct parent.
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
    // A maximum of 0 means the whole text fits and there is nothing to scroll.
    EXPECT_EQ(frame->scrollController()->maximum(), 0);
}

TEST(Logo, TwentyTwoBoldCharactersInTheEightColoursInTurn) {
    // The logo is made without a parent, so the test has to delete it.
    std::unique_ptr<QLabel> logo(Common::makeLogo());
    EXPECT_EQ(logo->font().pixelSize(), 24);
    EXPECT_EQ(logo->font().weight(), QFont::Bold);
    // Group 1 is the colour and group 2 the character. The second takes everything up to the next
    // tag, so "&nbsp;" counts as one character.
    const QRegularExpression span(
        QStringLiteral("<span style=\"color:(#[0-9a-f]{6})\">([^<]+)</span>"));
    QStringList characters;
    int index = 0;
    for (const QRegularExpressionMatch& match : span.globalMatch(logo->text())) {
        // The colours start over after eight: character 8 has colour 0 again, and the last one,
        // 21, has colour 5.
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
    // Counts every wait screen below the window, whether on top or not. A closed one still counts
    // until settle() has run its deferred deletion.
    int openWaitScreens() const { return window_->findChildren<WaitScreen*>().size(); }
};

TEST_F(WaitDialog, ShowTwiceOpensOneAndHideTwiceClosesOne) {
    common_.showWait(screen(), QStringLiteral("enc"));
    // The second call is ignored as a whole, so the mode stays "enc".
    common_.showWait(screen(), QStringLiteral("dec"));
    EXPECT_TRUE(Common::waitShowing);
    EXPECT_EQ(openWaitScreens(), 1);
    EXPECT_EQ(window_->findChild<WaitScreen*>()->mode, QStringLiteral("enc"));

    // A dialog opened above the wait screen must survive its closing.
    QDialog* message = common_.messageUser(QStringLiteral("on top"), screen());
    common_.disappearWait(screen());
    // The flag drops at once, before the closed screen is deleted, so it is checked ahead of
    // settle().
    EXPECT_FALSE(Common::waitShowing);
    settle();
    EXPECT_EQ(openWaitScreens(), 0);
    // With no wait screen left this must do nothing, and above all not close the message that is
    // now on top.
    common_.disappearWait(screen());
    settle();
    EXPECT_EQ(topDialog(), message);
}

TEST_F(WaitDialog, SharedBetweenEveryCommon) {
    const Common other;
    common_.showWait(screen(), QStringLiteral("enc"));
    other.showWait(screen(), QStringLiteral("enc"));
    EXPECT_EQ(openWaitScreens(), 1);
    // Closed through an object that did not open it, which works only if the state belongs to no
    // single Common.
    other.disappearWait(screen());
    settle();
    EXPECT_EQ(openWaitScreens(), 0);
}

TEST_F(WaitDialog, OnlyDisappearWaitClosesIt) {
    common_.showWait(screen(), QStringLiteral("dec"));
    OverlayDialog* dialog = topDialog();
    ASSERT_NE(dialog, nullptr);
    // Escape and the corner click that closes a message dialog must both leave this one open.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    settle();
    EXPECT_EQ(topDialog(), dialog);
    EXPECT_TRUE(Common::waitShowing);
}

// Relative luminance as WCAG defines it: each channel is made linear, then weighted by how bright
// the eye sees it. The weights add up to 1, so black gives 0 and white 1; a grey of 128 gives
// about 0.22.
double relativeLuminance(QRgb colour) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) +
           0.0722 * channel(qBlue(colour));
}

// The order of the colours does not matter. Equal colours give 1 and black on white gives 1.05 /
// 0.05 = 21; the added 0.05 also keeps black from dividing by zero.
double contrast(QRgb a, QRgb b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Once pressed, "Cancel" says "Cancelling..." until the run ends: disabled, so that it is not
// pressed again, but a status that must be read, at 4.5:1 at least against its grey. Measured
// on the drawn button, its text made large so that its strokes show their full colour.
TEST_F(WaitDialog, CancellingIsReadableWhileTheButtonIsDisabled) {
    int cancels = 0;
    common_.showWait(screen(), QStringLiteral("enc"), [&] { ++cancels; });
    auto* cancel = topDialog()->findChild<QPushButton*>(QStringLiteral("waitCancelButton"));
    ASSERT_NE(cancel, nullptr);
    common_.cancelWait();
    // A second cancel during the same run must not reach the callback again.
    common_.cancelWait();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancelling..."));
    EXPECT_FALSE(cancel->isEnabled());

    QFont large = cancel->font();
    large.setPixelSize(40);
    large.setBold(true);
    cancel->setFont(large);
    cancel->adjustSize();
    const QImage drawn = cancel->grab().toImage();
    // Sampled near the top edge at mid-width, above the text, so that it is the button's own grey.
    const QRgb background = drawn.pixel(drawn.width() / 2, 5);
    double best = 1;
    for (int y = 0; y < drawn.height(); ++y) {
        // Only the middle half of the width is read, which keeps the side edges out: a 200 pixel
        // wide button is read from 50 to 149.
        for (int x = drawn.width() / 4; x < drawn.width() * 3 / 4; ++x) {
            // Smoothed edges mix the text colour with the grey, so the highest contrast found is
            // that of the strokes' full colour.
            best = std::max(best, contrast(drawn.pixel(x, y), background));
        }
    }
    EXPECT_GE(best, 4.5);
    common_.disappearWait(screen());
}

// The About text says what the program does with its outputs today: they appear only when
// complete, a failed check keeps its output under a marked name, and the only files it
// removes are its own unfinished ones.
TEST(AboutText, SaysWhereOutputsAppearAndWhatIsRemoved) {
    const QStringList paragraphs = Common().aboutText.split(QStringLiteral("\n\n"));
    ASSERT_EQ(paragraphs.size(), 15);
    // Joined into one text so that the two phrases that must be absent are looked for in every
    // paragraph, while the required ones are tied to their own.
    const QString all = paragraphs.join(QLatin1Char(' '));
    EXPECT_FALSE(all.contains(QStringLiteral("as soon as"))) << "outputs appear when complete";
    EXPECT_FALSE(all.contains(QStringLiteral("never deletes files")));
    EXPECT_TRUE(paragraphs.at(6).contains(QStringLiteral("only once it is complete")));
    EXPECT_TRUE(paragraphs.at(7).contains(QStringLiteral("(failed check)")));
    EXPECT_TRUE(
        paragraphs.at(10).contains(QStringLiteral("removes only its own unfinished output")));
}

} // namespace
} // namespace vextrel::test
