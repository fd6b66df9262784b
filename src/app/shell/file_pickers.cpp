#include "shell/file_pickers.h"

#include <QFile>
#include <QFileDialog>
#include <QSettings>
#include <QVariantMap>
#include <QWidget>

#include <iterator>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace vextrel {

namespace {

// Without a window to open over, the pickers open on their own.
QWidget* pickerParent(QWidget* parent) {
    return parent != nullptr ? parent->window() : nullptr;
}

#ifdef Q_OS_WIN
// The registry keys QSettings makes for the shared settings, outermost first.
constexpr const wchar_t* kSharedKeys[] = {L"Software\\QtProject",
                                          L"Software\\QtProject\\OrganizationDefaults"};

bool registryKeyExists(const wchar_t* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}
#endif

// Qt's file dialog, when it closes, stores the folder it was last in and its history of folders
// in the settings that every Qt program of the user shares (the registry on Windows, a file on
// Linux). This program keeps no settings and leaves no record of the folders it was shown: while
// a picker is open this holds what those settings held, and puts exactly that back once the
// picker has closed (when nothing was there, nothing is left).
class DialogSettingsKept {
public:
    DialogSettingsKept() {
#ifdef Q_OS_WIN
        // Before a settings object makes the keys.
        for (std::size_t i = 0; i < std::size(kSharedKeys); ++i) {
            keyExisted_[i] = registryKeyExists(kSharedKeys[i]);
        }
#endif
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
        [[maybe_unused]] bool leftEmpty = false;
        [[maybe_unused]] QString fileName;
        {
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
            leftEmpty = settings.allKeys().isEmpty();
            fileName = settings.fileName();
        }
        // What only the picker made goes again, once no settings object holds it open: the
        // settings file, or the registry keys, which Windows deletes only while they hold no
        // other key.
#ifdef Q_OS_WIN
        for (std::size_t i = std::size(kSharedKeys); i-- > 0;) {
            if (!keyExisted_[i]) {
                RegDeleteKeyW(HKEY_CURRENT_USER, kSharedKeys[i]);
            }
        }
#else
        if (!fileExisted_ && leftEmpty) {
            QFile::remove(fileName);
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
#ifdef Q_OS_WIN
    bool keyExisted_[std::size(kSharedKeys)] = {};
#else
    bool fileExisted_ = false;
#endif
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
