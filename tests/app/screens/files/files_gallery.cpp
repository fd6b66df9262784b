// Development aid, not part of the product: opens the real window on the files screen in one
// of a few states, so that each can be looked at (and photographed) as a user sees it.
//   vextrel_files_gallery NAME
// NAME: empty list highlight long-folder report progress closing
// "progress" encrypts a batch of four files (2.9 GB) with the product's full streams, to show the
// wait screen's progress (the inputs are sparse, so they cost no disk space to make); "closing"
// is the same batch with the window closed a few seconds in, to show the question it asks.
// Files are made under the system's temporary folder in "vextrel-gallery"; the pickers are
// answered with them.

#include "file_engine_tuning.h"
#include "screens/files/destination_label.h"
#include "screens/files/drop_zone.h"
#include "screens/files/ui_files_mode.h"
#include "screens/password_rows.h"
#include "shell/launcher.h"
#include "shell/my_app.h"
#include "shell/start_up.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace {

using vextrel::UIFilesMode;

const QString kRoot = QDir::temp().filePath(QStringLiteral("vextrel-gallery"));

QString makeFile(const QString& relative, const QByteArray& content) {
    const QString path = kRoot + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(content);
    }
    return path;
}

QStringList someFiles(int count) {
    const QStringList names = {
        QStringLiteral("Documents/tax-return-2024.pdf"),
        QStringLiteral("Documents/passport scan.jpg"),
        QStringLiteral("Documents/contracts/tenancy agreement (signed).docx"),
        QStringLiteral("Pictures/holiday/IMG_20240712_1930.jpg"),
        QStringLiteral("Pictures/holiday/IMG_20240712_1931.jpg"),
        QStringLiteral("Projects/very_long_folder_name_without_any_spaces_to_see_how_it_wraps/"
                       "notes.md"),
        QStringLiteral("Documents/bank/statement-2024-01.csv"),
        QStringLiteral("Documents/bank/statement-2024-02.csv"),
        QStringLiteral("Documents/bank/statement-2024-03.csv"),
        QStringLiteral("Music/demo.flac"),
        QStringLiteral("Desktop/keys.txt"),
        QStringLiteral("Documents/medical/letter.pdf"),
    };
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        QString name = names.at(i % names.size());
        if (i >= names.size()) {
            name.insert(name.lastIndexOf(QLatin1Char('.')), QStringLiteral(" (%1)").arg(i));
        }
        paths.append(makeFile(name, QByteArray("gallery file ").repeated(40 + i)));
    }
    return paths;
}

void dragOver(vextrel::DropZone* zone, const QStringList& paths) {
    // Lives as long as the drag it describes, which never ends here.
    static QMimeData* const mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls.append(QUrl::fromLocalFile(path));
    }
    mime->setUrls(urls);
    QDragEnterEvent enter(zone->rect().center(), Qt::CopyAction, mime, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &enter);
}

} // namespace

int main(int argc, char* argv[]) {
    const QString name = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("empty");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    vextrel::launchNoticeShown = true;
    QDir(kRoot).removeRecursively();
    const QString writeFolder = kRoot + QStringLiteral("/Encrypted");
    QDir().mkpath(writeFolder);

    vextrel::FilesScreenOptions options;
    // Quick streams: the report, not the cipher, is on show.
    options.batchEntry = [](const vextrel::FileEngine& engine,
                            vextrel::FileBatchArguments& arguments) {
        vextrel::FileEngineTuning tuning;
        tuning.streamSteps = 2000;
        return vextrel::FileEngine(engine.options(), tuning).manager(arguments);
    };
    QString folderAnswer = writeFolder;
    options.seams.pickFolder = [&folderAnswer](QWidget*) -> std::optional<QString> {
        return folderAnswer;
    };
    const std::unique_ptr<vextrel::MyApp> window(
        vextrel::startUp(app, [&] { return new UIFilesMode(options); }));
    auto* screen = qobject_cast<UIFilesMode*>(window->currentScreen());
    auto* destination = screen->findChild<vextrel::DestinationLabel*>();
    auto* zone = screen->findChild<vextrel::DropZone*>();

    std::map<QString, std::function<void()>> states = {
        {QStringLiteral("empty"), [] {}},
        {QStringLiteral("list"),
         [&] {
             screen->processNewFiles(someFiles(16));
             destination->click();
         }},
        {QStringLiteral("highlight"),
         [&] {
             screen->processNewFiles(someFiles(3));
             dragOver(zone, someFiles(5).mid(3));
         }},
        {QStringLiteral("long-folder"),
         [&] {
             QString deep = kRoot;
             for (int i = 0; i < 8; ++i) {
                 deep += QStringLiteral("/a rather long folder name %1").arg(i);
             }
             QDir().mkpath(deep);
             folderAnswer = deep;
             screen->processNewFiles(someFiles(2));
             destination->click();
         }},
        {QStringLiteral("report"),
         [&] {
             QStringList files = someFiles(3);
             files.insert(1, makeFile(QStringLiteral("Documents/empty.txt"), {}));
             files.append(makeFile(QStringLiteral("Documents/old.pdf.vextrel"), "x"));
             screen->processNewFiles(files);
             destination->click();
             for (auto* field : screen->findChildren<QLineEdit*>()) {
                 field->setText(QStringLiteral("correct horse battery"));
             }
             screen->findChild<QPushButton*>(QStringLiteral("encryptButton"))->click();
         }},
    };
    if (name == QLatin1String("progress") || name == QLatin1String("closing")) {
        options.batchEntry = vextrel::callManager;
    }
    const auto progress = [&] {
        // A short first file, so that a picture taken a little later finds the batch on its
        // second file with most of its bytes still to come.
        const std::pair<const char*, qint64> batch[] = {{"Videos/trailer.mp4", 200'000'000},
                                                        {"Videos/wedding.mov", 1'500'000'000},
                                                        {"Videos/graduation.mp4", 1'200'000'000},
                                                        {"Documents/guest list.txt", 4'000}};
        QStringList files;
        for (const auto& [relative, size] : batch) {
            const QString path = makeFile(QString::fromLatin1(relative), {});
            QFile(path).resize(size);
            files.append(path);
        }
        screen->processNewFiles(files);
        destination->click();
        for (auto* field : screen->findChildren<QLineEdit*>()) {
            field->setText(QStringLiteral("correct horse battery"));
        }
        screen->findChild<QPushButton*>(QStringLiteral("encryptButton"))->click();
    };
    states.emplace(QStringLiteral("progress"), progress);
    states.emplace(QStringLiteral("closing"), [&] {
        progress();
        QTimer::singleShot(3000, window.get(), [&] { window->close(); });
    });
    const auto found = states.find(name);
    if (found == states.end()) {
        std::fprintf(stderr, "unknown state: %s\n", qPrintable(name));
        return 2;
    }
    QTimer::singleShot(300, window.get(), found->second);
    return QApplication::exec();
}
