// GoogleTest main for the widget tests: one QApplication for the whole run, on the offscreen
// platform unless another one is chosen (test discovery runs this binary at build time, where
// there may be no display).

#include "shell/my_app.h"
#include "shell/resources.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    vextrel::initResources();
    vextrel::MyApp::applyApplicationSettings(app);
    return RUN_ALL_TESTS();
}
