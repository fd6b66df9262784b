#include "shell/file_pickers.h"

#include <QFileDialog>
#include <QWidget>

namespace vextrel {

namespace {

// Without a window to open over, the pickers open on their own.
QWidget* pickerParent(QWidget* parent) {
    return parent != nullptr ? parent->window() : nullptr;
}

} // namespace

std::optional<QStringList> openFilePicker(QWidget* parent) {
    const QStringList paths =
        QFileDialog::getOpenFileNames(pickerParent(parent), QStringLiteral("Select Files"));
    if (paths.isEmpty()) {
        return std::nullopt;
    }
    return paths;
}

std::optional<QString> openFolderPicker(QWidget* parent) {
    const QString folder = QFileDialog::getExistingDirectory(
        pickerParent(parent), QStringLiteral("Select Write Destination Folder"));
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return folder;
}

} // namespace vextrel
