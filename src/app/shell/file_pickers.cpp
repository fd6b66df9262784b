#include "shell/file_pickers.h"

#include <QFile>
#include <QFileDialog>
#include <QSettings>
#include <QVariantMap>
#include <QWidget>

namespace vextrel {

namespace {

// Without a window to open over, the pickers open on their own.
QWidget* pickerParent(QWidget* parent) {
    return parent != nullptr ? parent->window() : nullptr;
}

// Qt's file dialog, when it closes, stores the folder it was last in and its history of folders
// in the settings that every Qt program of the user shares (the registry on Windows, a file on
// Linux). This program keeps no settings and leaves no record of the folders it was shown: while
// a picker is open this holds what those settings held, and puts exactly that back once the
// picker has closed (when nothing was there, nothing is left).
class DialogSettingsKept {
public:
    DialogSettingsKept() {
        QSettings settings(QSettings::UserScope, kOrganization);
        storeExisted_ = !settings.allKeys().isEmpty();
#ifndef Q_OS_WIN
        fileExisted_ = QFile::exists(settings.fileName());
#endif
        settings.beginGroup(kGroup);
        for (const QString& key : settings.allKeys()) {
            kept_.insert(key, settings.value(key));
        }
    }
    ~DialogSettingsKept() {
        QSettings settings(QSettings::UserScope, kOrganization);
        if (!storeExisted_) {
            settings.clear();
        } else {
            settings.remove(kGroup);
            settings.beginGroup(kGroup);
            for (auto it = kept_.cbegin(); it != kept_.cend(); ++it) {
                settings.setValue(it.key(), it.value());
            }
            settings.endGroup();
        }
        settings.sync();
#ifndef Q_OS_WIN
        // The file that only the picker made goes again.
        if (!fileExisted_ && settings.allKeys().isEmpty()) {
            QFile::remove(settings.fileName());
        }
#endif
    }
    DialogSettingsKept(const DialogSettingsKept&) = delete;
    DialogSettingsKept& operator=(const DialogSettingsKept&) = delete;

private:
    static inline const QString kOrganization = QStringLiteral("QtProject");
    static inline const QString kGroup = QStringLiteral("FileDialog");
    QVariantMap kept_;
    bool storeExisted_ = false;
    bool fileExisted_ = false;
};

} // namespace

std::optional<QStringList> openFilePicker(QWidget* parent) {
    const DialogSettingsKept kept;
    const QStringList paths =
        QFileDialog::getOpenFileNames(pickerParent(parent), QStringLiteral("Select Files"));
    if (paths.isEmpty()) {
        return std::nullopt;
    }
    return paths;
}

std::optional<QString> openFolderPicker(QWidget* parent) {
    const DialogSettingsKept kept;
    const QString folder = QFileDialog::getExistingDirectory(
        pickerParent(parent), QStringLiteral("Select Write Destination Folder"));
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return folder;
}

} // namespace vextrel
