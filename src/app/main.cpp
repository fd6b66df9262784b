#include "screens/engine_run.h"
#include "screens/home_screen.h"
#include "shell/my_app.h"
#include "shell/session_end.h"
#include "shell/start_up.h"
#include "vextrel/process_protection.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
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
    std::unique_ptr<vextrel::MyApp> window(
        vextrel::startUp(app, vextrel::makeHomeScreen, vextrel::makeWorkScreenSwitches()));
    auto sessionEnd = std::make_unique<vextrel::SessionEnd>(*window);
    const int status = QApplication::exec();
    sessionEnd.reset();
    // The window goes first: taking a decrypted text off the clipboard is part of its end.
    window.reset();
    if (vextrel::engineRunUnderway()) {
        // Only a text run can still be going (a file run holds the window open until it has
        // ended), and it writes nothing: the program ends now rather than wait for it unseen.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
