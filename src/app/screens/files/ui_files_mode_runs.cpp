// The two runs of the files screen: the checks in their order, the batch in the background
// worker while the wait screen is up, and the report.

#include "screens/engine_run.h"
#include "screens/files/paths.h"
#include "screens/files/ui_files_mode.h"
#include "screens/password_rows.h"
#include "screens/screen_input.h"
#include "vextrel/secure_bytes.h"
#include "wait/progress_relay.h"

namespace vextrel {

namespace {

const QString kNoFilesToEncrypt =
    QStringLiteral("Either no files are selected to encrypt, or no folder to write to.");
const QString kNoFilesToDecrypt =
    QStringLiteral("Either no files are selected to decrypt, or no folder to write to.");

QStringList fromEngine(const std::vector<std::string>& lines) {
    QStringList results;
    results.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines) {
        results.append(fromCore(line));
    }
    return results;
}

} // namespace

void UIFilesMode::encryptRun() {
    if (isBusy_) {
        return;
    }
    if (selectedFiles_.isEmpty() || !writeFolder_) {
        common_.messageUser(kNoFilesToEncrypt, this);
        return;
    }
    std::string password;
    if (const QString message = passwordRows_->encryptionPassword(password); !message.isEmpty()) {
        common_.messageUser(message, this);
        return;
    }
    startRun(Direction::encrypt, password);
}

void UIFilesMode::decryptRun() {
    if (isBusy_) {
        return;
    }
    if (selectedFiles_.isEmpty() || !writeFolder_) {
        common_.messageUser(kNoFilesToDecrypt, this);
        return;
    }
    // The check field plays no part in a decryption.
    std::string password;
    if (const QString message = passwordRows_->decryptionPassword(password); !message.isEmpty()) {
        common_.messageUser(message, this);
        return;
    }
    startRun(Direction::decrypt, password);
}

void UIFilesMode::startRun(Direction direction, std::string& password) {
    FileBatchArguments arguments;
    arguments.passwordHash = passwordGearbox_.basicPasswordHash(password);
    secureWipe(password.data(), password.size());
    arguments.writeDirectory = toFilesystemPath(*writeFolder_);
    arguments.files.reserve(static_cast<std::size_t>(selectedFiles_.size()));
    for (const QString& path : std::as_const(selectedFiles_)) {
        arguments.files.push_back(toFilesystemPath(path));
    }
    arguments.mode = batchModeOf(direction);

    // The worker gets its own engine and argument list: files added meanwhile wait for the
    // next run, and nothing is shared while it runs.
    FileEngineOptions engineOptions = options_.engine;
    const std::shared_ptr<ProgressRelay> relay = connectProgress(this);
    engineOptions.progress = ProgressRelay::fileObserver(relay);
    startEngineRun<std::vector<std::string>>(
        this,
        [engine = FileEngine(std::move(engineOptions)), arguments = std::move(arguments),
         entry = options_.batchEntry]() mutable { return entry(engine, arguments); },
        {kWorkerFailed.toStdString()},
        [this, direction](const std::vector<std::string>& lines) { finishRun(direction, lines); });

    // In the same turn as the start, so a second press finds the screen busy.
    isBusy_ = true;
    relay->showIn(common_.showWait(this, Common::modeOf(direction)));
}

void UIFilesMode::finishRun(Direction direction, const std::vector<std::string>& lines) {
    isBusy_ = false;
    common_.disappearWait(this);
    // The list, the folder and the passwords stay, so the same batch can run again at once.
    common_.messageUserResult(fromEngine(lines), Common::modeOf(direction), this);
}

} // namespace vextrel
