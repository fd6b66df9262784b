/*
 * Builds the text screen for the start and two factories for later switches, text first and files
 * second; each copies the given seams into default options and returns a new screen.
 */
#include "screens/home_screen.h"

#include "screens/files/ui_files_mode.h"
#include "screens/text/ui_page_text_mode.h"

namespace vextrel {

QWidget* makeHomeScreen() {
    return new UIPageTextMode;
}

ScreenSwitches makeWorkScreenSwitches() {
    return {
        [](const PlatformSeams& seams) -> QWidget* {
            TextScreenOptions options;
            options.seams = seams;
            return new UIPageTextMode(std::move(options));
        },
        [](const PlatformSeams& seams) -> QWidget* {
            FilesScreenOptions options;
            options.seams = seams;
            return new UIFilesMode(std::move(options));
        },
    };
}

} // namespace vextrel
