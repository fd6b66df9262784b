#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace vextrel {

// The platform's pickers, opened over the window of `parent`. Each waits for the user and
// answers with what was chosen, or with nothing when the user cancelled. A picker that cannot
// be shown throws.

// Several existing files of any type; the paths in the order the picker gives them.
std::optional<QStringList> openFilePicker(QWidget* parent);

// One existing folder; its path exactly as the picker gives it.
std::optional<QString> openFolderPicker(QWidget* parent);

} // namespace vextrel
