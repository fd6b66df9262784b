/*
 * Checks how the lines of a finished batch are split into failures and successes, and how the
 * report dialog shows them. The first half feeds lists straight to sortResultLines and compares
 * both halves of the answer. The second half opens real reports through common_.messageUserResult
 * and finds the parts by object name, so those names and the mode strings are a contract with the
 * dialog. Band order is read from positions on screen, so those tests wait until the dialog is
 * visible.
 */
#include "app_test_support.h"
#include "dialogs/dialog_parts.h"
#include "dialogs/result_report.h"

#include <QLabel>

namespace vextrel::test {
namespace {

// The expected failures are written without their leading star, as the sorter returns them.
struct ReportCase {
    const char* name;
    QStringList lines;
    QStringList failures;
    QStringList successes;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ReportCase& c, std::ostream* out) {
    *out << c.name;
}

class SortResultLines : public testing::TestWithParam<ReportCase> {};

TEST_P(SortResultLines, FailuresFirstWithoutStarAndShortLinesSkipped) {
    const ReportCase& c = GetParam();
    const ResultRows rows = sortResultLines(c.lines);
    EXPECT_EQ(rows.failures, c.failures);
    EXPECT_EQ(rows.successes, c.successes);
}

const QString kOk1 = QStringLiteral("Success: C:\\a.txt.vextrel");
const QString kOk2 = QStringLiteral("Success: C:\\b.txt.vextrel");
// Failure lines keep the star they arrive with; the expected text is made with mid(1), which drops
// that one character.
const QString kFail1 = QStringLiteral("*Encrypt process failed, C:\\c.txt.");
const QString kFail2 = QStringLiteral("*File skipped: C:\\d.txt");

// The cases fix the length rule: a line needs two characters, and the star counts as one. So "*"
// and "y" vanish, while "*x" becomes the failure "x" and "ok" stays a success. A star marks a
// failure only in first place, and just one is removed.
INSTANTIATE_TEST_SUITE_P(
    Lines, SortResultLines,
    testing::Values(
        ReportCase{"Empty", {}, {}, {}},
        ReportCase{"FailureLastComesFirst", {kOk1, kOk2, kFail1}, {kFail1.mid(1)}, {kOk1, kOk2}},
        ReportCase{"InterleavedKeepListOrder",
                   {kFail1, kOk1, kFail2, kOk2},
                   {kFail1.mid(1), kFail2.mid(1)},
                   {kOk1, kOk2}},
        ReportCase{"LoneStarSkipped", {QStringLiteral("*")}, {}, {}},
        ReportCase{"StarAndOneCharacter", {QStringLiteral("*x")}, {QStringLiteral("x")}, {}},
        ReportCase{"OneCharacterSuccessSkipped", {QStringLiteral("y")}, {}, {}},
        ReportCase{"EmptyLineSkipped", {QString(), kOk1}, {}, {kOk1}},
        ReportCase{"TwoCharacterSuccessKept", {QStringLiteral("ok")}, {}, {QStringLiteral("ok")}},
        ReportCase{"OnlyTheFirstStarIsDropped",
                   {QStringLiteral("**Error getting going.")},
                   {QStringLiteral("*Error getting going.")},
                   {}},
        ReportCase{"StarInsideIsASuccess", {QStringLiteral("a*b")}, {}, {QStringLiteral("a*b")}}),
    [](const testing::TestParamInfo<ReportCase>& p) { return std::string(p.param.name); });

class ResultReport : public WindowTest {
protected:
    // The texts of the report's bands from top to bottom, failures marked with "!".
    QStringList bandsInOrder(QDialog* dialog) const {
        // Bands are collected by object name, in the order of the object tree, which need not be
        // the order on screen.
        QList<QWidget*> bands;
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            if (w->objectName() == QLatin1String("failureBand") ||
                w->objectName() == QLatin1String("successBand")) {
                bands.append(w);
            }
        }
        // Positions are taken relative to the window, so bands with different parents can be
        // compared. Before the layout has run they would not tell the bands apart.
        std::sort(bands.begin(), bands.end(), [](const QWidget* a, const QWidget* b) {
            return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
        });
        QStringList texts;
        for (QWidget* band : bands) {
            // Each band must hold a label named "bandText"; its text is read without a null check.
            const QString text = band->findChild<QLabel*>(QStringLiteral("bandText"))->text();
            texts.append(band->objectName() == QLatin1String("failureBand")
                             ? QStringLiteral("!") + text
                             : text);
        }
        return texts;
    }
};

TEST_F(ResultReport, ShowsFailureBandsAboveSuccessBands) {
    // Five lines go in and three bands come out: the lone star and "z" are too short, and the
    // failure, fourth in the list, moves to the top.
    QDialog* dialog =
        common_.messageUserResult({kOk1, QStringLiteral("*"), kOk2, kFail1, QStringLiteral("z")},
                                  QStringLiteral("enc"), screen());
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
    EXPECT_EQ(bandsInOrder(dialog), (QStringList{QStringLiteral("!") + kFail1.mid(1), kOk1, kOk2}));
}

// `reminder` says whether the reminder label exists in the dialog, not just whether it is visible.
struct ModeCase {
    const char* name;
    const char* mode;
    const char* icon;
    bool reminder;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ModeCase& c, std::ostream* out) {
    *out << c.name;
}

// ResultReport is already a fixture, so the parameter comes in through WithParamInterface instead
// of TestWithParam.
class ResultReportMode : public ResultReport, public testing::WithParamInterface<ModeCase> {};

TEST_P(ResultReportMode, IconAndReminderFollowTheMode) {
    const ModeCase& c = GetParam();
    QDialog* dialog = common_.messageUserResult({}, QString::fromLatin1(c.mode), screen());
    auto* icon = dialog->findChild<QLabel*>(QStringLiteral("appIcon"));
    ASSERT_NE(icon, nullptr);
    // The icon is compared through the path kept in a property, as a pixmap does not tell which
    // file it came from.
    EXPECT_EQ(icon->property("imagePath").toString(), QString::fromLatin1(c.icon));
    auto* reminder = dialog->findChild<QLabel*>(QStringLiteral("reminderText"));
    EXPECT_EQ(reminder != nullptr, c.reminder);
    if (reminder != nullptr) {
        EXPECT_EQ(reminder->text(), QStringLiteral("Always ensure you can decrypt what you encrypt "
                                                   "before deleting any source material."));
    }
    // An empty report still has its OK button and nothing else to show.
    EXPECT_TRUE(bandsInOrder(dialog).isEmpty());
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("okButton"));
    ASSERT_NE(ok, nullptr);
    click(ok);
    EXPECT_TRUE(waitUntil([&] { return topDialog() == nullptr; }));
}

// The mode is compared exactly: "Enc" and the empty string get the green icon and no reminder,
// just as "dec" does.
INSTANTIATE_TEST_SUITE_P(Modes, ResultReportMode,
                         testing::Values(ModeCase{"Enc", "enc", kAppIconPath, true},
                                         ModeCase{"Dec", "dec", kAppIconGreenPath, false},
                                         ModeCase{"Capitalised", "Enc", kAppIconGreenPath, false},
                                         ModeCase{"Empty", "", kAppIconGreenPath, false}),
                         [](const testing::TestParamInfo<ModeCase>& p) {
                             return std::string(p.param.name);
                         });

TEST_F(ResultReport, LongPathWrapsInsideThePanel) {
    // The repeated part alone is 12 times 27, or 324 characters without a space, so wrapping at
    // spaces cannot break it.
    const QString path = QStringLiteral("*Encrypt process failed, C:\\") +
                         QStringLiteral("folder_name_without_spaces_").repeated(12) +
                         QStringLiteral("file.txt.");
    QDialog* dialog = common_.messageUserResult({path}, QStringLiteral("enc"), screen());
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
    auto* text = dialog->findChild<QLabel*>(QStringLiteral("bandText"));
    ASSERT_NE(text, nullptr);
    auto* panel = dialog->findChild<QWidget*>(QStringLiteral("panel"));
    // The label's rectangle is moved into the panel's coordinates, because the label may sit
    // several parents deep.
    const QRect inPanel(text->mapTo(panel, QPoint()), text->size());
    EXPECT_TRUE(panel->rect().contains(inPanel)) << "the text runs out of the panel";
    EXPECT_GT(text->height(), 2 * text->fontMetrics().height()) << "the path is not wrapped";
}

} // namespace
} // namespace vextrel::test
