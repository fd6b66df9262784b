#include "shell/resources.h"

#include <QFile>
#include <QFontDatabase>

// Q_INIT_RESOURCE declares a function of the global namespace, so it cannot be used inside ours.
static void initVextrelResources() {
    Q_INIT_RESOURCE(vextrel);
}

namespace vextrel {

void initResources() {
    initVextrelResources();
}

bool registerHieroglyphFont() {
    // Loading the same file twice would register a second copy of the family.
    static const bool registered = [] {
        const QString path = QString::fromLatin1(kHieroglyphFontPath);
        if (!QFile::exists(path)) {
            return false;
        }
        const int id = QFontDatabase::addApplicationFont(path);
        return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(
                              QString::fromLatin1(kHieroglyphFamily));
    }();
    return registered;
}

bool registerUiFont() {
    static const bool registered = [] {
        bool all = true;
        for (const char* path : kUiFontPaths) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
            all =
                all && id >= 0 &&
                QFontDatabase::applicationFontFamilies(id).contains(QString::fromLatin1(kUiFamily));
        }
        return all;
    }();
    return registered;
}

QFont uiFont(const QFont& platformFont) {
    QFont font = platformFont;
    // One family only: a font the machine happens to have is never put in its place, while
    // characters the bundled family lacks still fall back to the system's fonts.
    font.setFamilies({QString::fromLatin1(kUiFamily)});
    return font;
}

} // namespace vextrel
