#pragma once

#include "dialogs/common.h"
#include "screens/work_screen_frame.h"
#include "shell/platform_seams.h"
#include "vextrel/file_engine.h"
#include "vextrel/gearbox.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPushButton;

namespace vextrel {

class DestinationLabel;
class DropZone;
class SelectionPanel;

// Calls the batch entry of a run. The worker calls it on its own copies of the engine and the
// argument list.
using BatchEntry = std::function<std::vector<std::string>(const FileEngine& engine,
                                                          FileBatchArguments& arguments)>;

std::vector<std::string> callManager(const FileEngine& engine, FileBatchArguments& arguments);

// What a files screen is made with. The defaults are the product's; tests shorten the streams
// and pauses, replace the batch entry to fail a run, and answer the platform calls.
struct FilesScreenOptions {
    FileEngineOptions engine;
    BatchEntry batchEntry = callManager;
    PlatformSeams seams;
};

// The files screen: files dropped from outside or picked, a write destination folder and a
// password in; one encrypted .vextrel file per input (or one decrypted file per .vextrel input)
// out, with a report of every file's outcome. The batch runs in the background while the wait
// screen is up; the screen's own state lives on the interface thread only.
class UIFilesMode : public QWidget {
    Q_OBJECT

public:
    inline static const QString kEncryptLabel = QStringLiteral("Encrypt Selected Files");
    inline static const QString kDecryptLabel = QStringLiteral("Decrypt Selected Files");
    inline static const QString kWorkerFailed = QStringLiteral("*Error getting going.");

    explicit UIFilesMode(FilesScreenOptions options = {}, QWidget* parent = nullptr);
    ~UIFilesMode() override;

    // The paths as received, in the order they were added.
    const QStringList& selectedFiles() const { return selectedFiles_; }
    // The folder exactly as the picker gave it; nothing until one is chosen.
    const std::optional<QString>& writeFolder() const { return writeFolder_; }
    bool isDragging() const { return isDragging_; }
    bool isPicking() const { return isPicking_; }
    bool isBusy() const { return frame_.isBusy(); }
    bool obscurePasswords() const;

    // Takes files from a drop or the file picker: folders and names already listed are refused
    // and reported, the rest are appended in order.
    void processNewFiles(const QStringList& items);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildDestinationBand();
    QWidget* buildWorkArea();
    QList<QPushButton*> buildFootButtons();

    void run(Direction direction);
    void finishRun(Direction direction, const std::vector<std::string>& lines);

    void filePicker();
    void folderPicker();
    void dragEntered();
    void dragLeft();
    void removeFile(qsizetype index);
    void clearAll();
    void openAbout();
    void openTextScreen();

    FilesScreenOptions options_;
    Common common_;
    FileEngine engine_;
    Gearbox passwordGearbox_;
    WorkScreenFrame frame_;

    QStringList selectedFiles_;
    bool isDragging_ = false;
    std::optional<QString> writeFolder_;
    bool isPicking_ = false;

    DestinationLabel* destination_ = nullptr;
    DropZone* dropZone_ = nullptr;
    SelectionPanel* selection_ = nullptr;
    QPushButton* aboutButton_ = nullptr;
    QPushButton* textButton_ = nullptr;
    QPushButton* filePickerButton_ = nullptr;
};

} // namespace vextrel
