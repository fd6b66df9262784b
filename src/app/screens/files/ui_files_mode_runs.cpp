// The two runs of the files screen: the checks in their order, the batch in the background
// worker while the wait screen is up, and the report.

#include "screens/engine_run.h"
#include "screens/files/paths.h"
#include "screens/files/ui_files_mode.h"
#include "screens/password_rows.h"
#include "vextrel/secure_bytes.h"
#include "wait/progress_relay.h"

namespace vextrel {

namespace {

const QString kNothingToEncrypt =
    QStringLiteral("Either no files are selected to encrypt, or no folder to write to.");
const QString kNothingToDecrypt =
    QStringLiteral("Either no files are selected to decrypt, or no folder to write to.");

QStringList fromEngine(const std::vector<std::string>& lines) {
    QStringList results;
    results.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines) {
        results.append(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    }
    return results;
}

} // namespace

void UIFilesMode::encryptRun() {
    if (isBusy_) {
        return;
    }
    if (selectedFiles_.isEmpty() || !writeFolder_) {
        common_.messageUser(kNothingToEncrypt, this);
        return;
    }
    std::string password;
    if (const QString message = passwordRows_->encryptionPassword(password); !message.isEmpty()) {
        common_.messageUser(message, this);
        return;
    }
    startRun(true, password);
}

void UIFilesMode::decryptRun() {
    if (isBusy_) {
        return;
    }
    if (selectedFiles_.isEmpty() || !writeFolder_) {
        common_.messageUser(kNothingToDecrypt, this);
        return;
    }
    // The check field plays no part in a decryption.
    std::string password;
    if (const QString message = passwordRows_->decryptionPassword(password); !message.isEmpty()) {
        common_.messageUser(message, this);
        return;
    }
    startRun(false, password);
}

void UIFilesMode::startRun(bool encrypting, std::string& password) {
    FileBatchArguments arguments;
    arguments.passwordHash = passwordGearbox_.basicPasswordHash(password);
    secureWipe(password.data(), password.size());
    arguments.writeDirectory = toFilesystemPath(*writeFolder_);
    arguments.files.reserve(static_cast<std::size_t>(selectedFiles_.size()));
    for (const QString& path : std::as_const(selectedFiles_)) {
        arguments.files.push_back(toFilesystemPath(path));
    }
    arguments.mode = encrypting ? "encrypt" : "decrypt";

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
        [this, encrypting](const std::vector<std::string>& lines) {
            finishRun(encrypting, lines);
        });

    // In the same turn as the start, so a second press finds the screen busy.
    isBusy_ = true;
    relay->showIn(common_.showWait(this, encrypting ? Common::kEncryptMode : Common::kDecryptMode));
}

void UIFilesMode::finishRun(bool encrypting, const std::vector<std::string>& lines) {
    isBusy_ = false;
    common_.disappearWait(this);
    // The list, the folder and the passwords stay, so the same batch can run again at once.
    common_.messageUserResult(fromEngine(lines),
                              encrypting ? Common::kEncryptMode : Common::kDecryptMode, this);
}

} // namespace vextrel
