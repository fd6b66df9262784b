#include "screens/home_screen.h"
#include "shell/my_app.h"
#include "shell/start_up.h"
#include "vextrel/process_protection.h"

#include <QApplication>

#include <memory>

int main(int argc, char* argv[]) {
    // Before any password is typed: a crash must not leave it, its hash or a text in a dump.
    vextrel::keepOutOfCrashDumps();
    // The program reads no command line: Qt is given the program name alone, so that options
    // such as -style or -platform cannot change it either.
    static char programName[] = "vextrel";
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : programName, nullptr};
    QApplication app(qtArgc, qtArgv);
    const std::unique_ptr<vextrel::MyApp> window(
        vextrel::startUp(app, vextrel::makeHomeScreen, vextrel::makeWorkScreenSwitches()));
    return QApplication::exec();
}
