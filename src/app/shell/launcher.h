#pragma once

#include "shell/platform_seams.h"

class QWidget;

namespace vextrel {

class Common;

// Set by the first launcher that runs in the process and never cleared, so that the launch
// notice is shown once however often the screens are replaced.
extern bool launchNoticeShown;

// The launch notice as every work screen shows it when it is first set up: unless it has been
// shown already, wait 200 ms, then, right after the screen's next drawn frame, show the notice;
// if the user declines, end the process with status 0. `common` must be the screen's own.
void launcher(QWidget* screen, const Common& common, const PlatformSeams& seams);

} // namespace vextrel
