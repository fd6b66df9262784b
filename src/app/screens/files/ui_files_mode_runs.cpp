// The two runs of the files screen: the checks in their order, the batch in the background
// worker while the wait screen is up, and the report.

#include "screens/files/paths.h"
#include "screens/files/ui_files_mode.h"
#include "screens/screen_input.h"
#include "vextrel/secure_bytes.h"
#include "wait/progress_relay.h"

#include <atomic>
#include <memory>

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

void UIFilesMode::run(Direction direction) {
    const bool nothingToRun = selectedFiles_.isEmpty() || !writeFolder_;
    const QString& missingInput =
        direction == Direction::encrypt ? kNoFilesToEncrypt : kNoFilesToDecrypt;
    std::string password;
    if (!frame_.admit(direction, nothingToRun ? missingInput : QString(), password)) {
        return;
    }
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
    // next run, and nothing is shared while it runs but the one flag a cancel sets.
    FileEngineOptions engineOptions = options_.engine;
    const std::shared_ptr<ProgressRelay> relay = connectProgress(this);
    engineOptions.progress = ProgressRelay::fileObserver(relay);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    engineOptions.stopRequested = [stop] { return stop->load(); };
    frame_.start<std::vector<std::string>>(
        direction, relay,
        [engine = FileEngine(std::move(engineOptions)), arguments = std::move(arguments),
         entry = options_.batchEntry]() mutable { return entry(engine, arguments); },
        {kWorkerFailed.toStdString()},
        [this, direction](const std::vector<std::string>& lines) { finishRun(direction, lines); },
        [stop] { stop->store(true); });
}

void UIFilesMode::finishRun(Direction direction, const std::vector<std::string>& lines) {
    // The list, the folder and the passwords stay, so the same batch can run again at once.
    common_.messageUserResult(fromEngine(lines), Common::modeOf(direction), this);
}

} // namespace vextrel
