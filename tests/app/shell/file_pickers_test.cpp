/*
 * Runs the file and folder pickers against a settings directory made for each test and compares
 * the shared Qt settings before and after. Each picker is opened, cancelled from a timer while it
 * blocks, and followed by a fresh read of the store. Both pickers use the same directory in turn,
 * so the second is checked against whatever the first left.
 */
#include "app_test_support.h"
#include "shell/file_pickers.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace vextrel::test {
namespace {

// Qt's file dialog stores its last folder and folder history in the settings all Qt programs
// share. The pickers leave those settings exactly as they found them.
class PickerSettings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        // QSettings objects that already exist ignore a path change, so this has to come before
        // shared() is first called.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home_.path());
    }

    static QSettings shared() { return {QSettings::UserScope, QStringLiteral("QtProject")}; }

    // Opens a picker and cancels it once it is up.
    static void openAndCancel(const std::function<void()>& open) {
        bool cancelled = false;
        // The picker blocks inside its own event loop, so the timer must be running before open()
        // is called. A tick that finds no modal dialog does nothing, and the next one comes 20 ms
        // later.
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, &cancelled] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                cancelled = true;
                dialog->reject();
                timer->deleteLater();
            }
        });
        timer->start(20);
        open();
        // An empty result alone could also mean that no dialog appeared, so this proves that it
        // came from the cancel.
        ASSERT_TRUE(cancelled) << "the picker returned without being shown";
    }

    QTemporaryDir home_;
};

const std::function<void()> kPickers[] = {
    [] { EXPECT_FALSE(openFilePicker(nullptr).has_value()); },
    [] { EXPECT_FALSE(openFolderPicker(nullptr).has_value()); },
};

TEST_F(PickerSettings, NothingThereBeforeLeavesNothing) {
    for (const auto& picker : kPickers) {
        openAndCancel(picker);
        auto settings = shared();
        EXPECT_TRUE(settings.allKeys().isEmpty()) << settings.allKeys().join(u',').toStdString();
        // A file with no keys in it would pass the check above, so its absence is tested as well.
        EXPECT_FALSE(QFile::exists(settings.fileName())) << settings.fileName().toStdString();
    }
}

TEST_F(PickerSettings, AnotherProgramsSettingsStayAsTheyWere) {
    const QStringList history{QStringLiteral("file:///srv/photos"), QStringLiteral("file:///tmp")};
    {
        // The inner scope destroys the object, which writes the values out before a picker opens.
        auto settings = shared();
        settings.setValue(QStringLiteral("FileDialog/lastVisited"), QStringLiteral("file:///srv"));
        settings.setValue(QStringLiteral("FileDialog/history"), history);
        settings.setValue(QStringLiteral("FileDialog/viewMode"), QStringLiteral("List"));
        settings.setValue(QStringLiteral("Other/kept"), 7);
    }
    for (const auto& picker : kPickers) {
        openAndCancel(picker);
        auto settings = shared();
        EXPECT_EQ(settings.allKeys(), (QStringList{QStringLiteral("FileDialog/history"),
                                                   QStringLiteral("FileDialog/lastVisited"),
                                                   QStringLiteral("FileDialog/viewMode"),
                                                   QStringLiteral("Other/kept")}));
        // A picker that overwrites an existing value leaves the key list unchanged, so each value
        // is compared too.
        EXPECT_EQ(settings.value(QStringLiteral("FileDialog/lastVisited")).toString(),
                  QStringLiteral("file:///srv"));
        EXPECT_EQ(settings.value(QStringLiteral("FileDialog/history")).toStringList(), history);
        EXPECT_EQ(settings.value(QStringLiteral("FileDialog/viewMode")).toString(),
                  QStringLiteral("List"));
        EXPECT_EQ(settings.value(QStringLiteral("Other/kept")).toInt(), 7);
    }
}

} // namespace
} // namespace vextrel::test
