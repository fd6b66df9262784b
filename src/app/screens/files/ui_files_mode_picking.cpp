// How files and the write destination folder reach the files screen: drops, the two pickers
// and the sorting of new files.

#include "screens/files/destination_label.h"
#include "screens/files/new_files.h"
#include "screens/files/paths.h"
#include "screens/files/selection_panel.h"
#include "screens/files/ui_files_mode.h"

#include <QPointer>

namespace vextrel {

// Never looks at isBusy or isPicking: files dropped during a run wait for the next one.
void UIFilesMode::processNewFiles(const QStringList& items) {
    const NewFiles files = sortNewFiles(items, selectedFiles_);
    if (!files.accepted.isEmpty()) {
        selectedFiles_.append(files.accepted);
        selection_->appendFiles(files.accepted);
    }
    const QString message = newFilesMessage(files);
    if (!message.isEmpty()) {
        common_.messageUser(message, this);
    }
}

void UIFilesMode::filePicker() {
    if (isPicking_ || frame_.isBusy()) {
        return;
    }
    isPicking_ = true;
    const QPointer<UIFilesMode> guard(this);
    std::optional<QStringList> chosen;
    try {
        chosen = options_.seams.pickFiles(this);
    } catch (...) {
        // A picker that fails leaves the screen as it was; the user is not told.
        chosen.reset();
    }
    // The picker waits in an event loop of its own, during which the screen may have gone.
    if (guard == nullptr) {
        return;
    }
    if (chosen.has_value()) {
        processNewFiles(*chosen);
    }
    isPicking_ = false;
}

void UIFilesMode::folderPicker() {
    if (isPicking_ || frame_.isBusy()) {
        return;
    }
    isPicking_ = true;
    const QPointer<UIFilesMode> guard(this);
    std::optional<QString> chosen;
    try {
        chosen = options_.seams.pickFolder(this);
    } catch (...) {
        chosen.reset();
    }
    if (guard == nullptr) {
        return;
    }
    // A cancel keeps the earlier choice.
    if (chosen.has_value()) {
        writeFolder_ = *chosen;
        destination_->setFolder(normalisedPath(*chosen));
    }
    isPicking_ = false;
}

} // namespace vextrel
