#include "shell/launcher.h"

#include "dialogs/common.h"
#include "widgets/next_frame.h"

#include <QTimer>
#include <QWidget>

namespace vextrel {

bool launchNoticeShown = false;

void launcher(QWidget* screen, const Common& common, const PlatformSeams& seams) {
    if (launchNoticeShown) {
        return;
    }
    // Set before any waiting so that no other screen starts a second notice meanwhile.
    launchNoticeShown = true;
    constexpr int kSettleMilliseconds = 200;
    QTimer::singleShot(kSettleMilliseconds, screen, [screen, &common, exit = seams.exitProcess] {
        afterNextFrame(screen, [screen, &common, exit] {
            common.messageUserLaunch(screen, [exit](bool agreed) {
                if (!agreed) {
                    exit(0);
                }
            });
        });
    });
}

} // namespace vextrel
