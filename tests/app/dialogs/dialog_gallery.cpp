// Development aid, not part of the product: opens the real window and then one dialog by name,
// so that each can be looked at (and photographed) as a user sees it.
//   vextrel_dialog_gallery NAME
// NAME: window launch message long-message about about-end result-enc result-dec
//       result-empty caution wait-enc wait-dec

#include "dialogs/common.h"
#include "screens/home_screen.h"
#include "shell/launcher.h"
#include "shell/my_app.h"
#include "shell/start_up.h"

#include <QApplication>
#include <QDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace {

using vextrel::Common;

// The lines alternate success and failure, and failures carry a leading star, so the report has
// something to reorder. The line "x" is a single character, too short to get a row, so five lines
// give four bands.
QStringList sampleResults() {
    return {
        QStringLiteral("Success: C:\\Users\\sam\\Documents\\tax-2024.pdf.vextrel"),
        QStringLiteral("*Encrypt process failed, C:\\Users\\sam\\Documents\\locked.xlsx."),
        QStringLiteral("Success: C:\\Users\\sam\\Pictures\\holiday\\IMG_20240712_1930.jpg.vextrel"),
        QStringLiteral("x"),
        QStringLiteral("*File skipped: C:\\Users\\sam\\Documents\\very_long_folder_name_without_"
                       "any_spaces_at_all_to_see_how_it_wraps\\report.docx already exists."),
    };
}

} // namespace

int main(int argc, char* argv[]) {
    const QString name = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("window");
    // Qt is given a count of one, so it does not see the dialog name. QApplication keeps a
    // reference to this variable, so it has to live as long as `app`.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // Set before startUp builds the first screen, which looks at this flag to decide on its launch
    // notice. With "launch" it is false and the notice comes up by itself, which is why that entry
    // in the table does nothing.
    vextrel::launchNoticeShown = name != QLatin1String("launch");
    const std::unique_ptr<vextrel::MyApp> window(
        vextrel::startUp(app, vextrel::makeHomeScreen, vextrel::makeWorkScreenSwitches()));
    const Common common;
    QWidget* context = window->currentScreen();

    // The lambdas capture `common` and `context` by reference. That holds because exec() runs
    // inside main, while both are still in scope.
    const std::map<QString, std::function<void()>> dialogs = {
        {QStringLiteral("window"), [] {}},
        {QStringLiteral("launch"), [] {}},
        {QStringLiteral("message"),
         [&] {
             common.messageUser(QStringLiteral("Password cannot be right, min length is 8."),
                                context);
         }},
        {QStringLiteral("long-message"),
         [&] {
             common.messageUser(
                 QStringLiteral("Either no files are selected to encrypt, or no folder to write "
                                "to. ")
                     .repeated(30),
                 context);
         }},
        {QStringLiteral("about"), [&] { common.messageUser(QStringLiteral("about"), context); }},
        {QStringLiteral("about-end"),
         [&] {
             QDialog* dialog = common.messageUser(QStringLiteral("about"), context);
             // The scroll bar has no range until the dialog is laid out, so scrolling at once
             // would stay at the top. Having the dialog as context drops the timer if the dialog
             // is destroyed first.
             QTimer::singleShot(200, dialog, [dialog] {
                 QScrollBar* bar = dialog->findChild<QScrollArea*>()->verticalScrollBar();
                 bar->setValue(bar->maximum());
             });
         }},
        {QStringLiteral("result-enc"),
         [&] { common.messageUserResult(sampleResults(), QStringLiteral("enc"), context); }},
        {QStringLiteral("result-dec"),
         [&] { common.messageUserResult(sampleResults(), QStringLiteral("dec"), context); }},
        {QStringLiteral("result-empty"),
         [&] { common.messageUserResult({}, QStringLiteral("enc"), context); }},
        {QStringLiteral("caution"), [&] { common.messageUserTextDecryptFail(context, {}); }},
        {QStringLiteral("wait-enc"), [&] { common.showWait(context, QStringLiteral("enc")); }},
        {QStringLiteral("wait-dec"), [&] { common.showWait(context, QStringLiteral("dec")); }},
    };
    const auto found = dialogs.find(name);
    // An unknown name ends the program with status 2 before the event loop starts.
    if (found == dialogs.end()) {
        std::fprintf(stderr, "unknown dialog: %s\n", qPrintable(name));
        return 2;
    }
    // Runs from the event loop after 300 ms, so the dialog opens over a window that is already
    // shown and laid out.
    QTimer::singleShot(300, window.get(), found->second);
    return QApplication::exec();
}
