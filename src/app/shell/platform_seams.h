#pragma once

#include "shell/clipboard_data.h"
#include "shell/file_pickers.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace vextrel {

// The native calls a screen makes that a test must be able to answer without a person. Each
// member defaults to the real call; tests replace the ones they need.
struct PlatformSeams {
    // Ends the process with the given status. Leaving the event loop lets `main` return the
    // status after the window has been torn down in order.
    std::function<void(int status)> exitProcess = [](int status) {
        QCoreApplication::exit(status);
    };

    // The clipboard's plain text, or nothing when it holds no text.
    std::function<std::optional<QString>()> readClipboardText = []() -> std::optional<QString> {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (data == nullptr || !data->hasText()) {
            return std::nullopt;
        }
        return data->text();
    };
    // Puts plain text on the clipboard; a `sensitive` text (decrypted plain text) with the
    // marks that keep it out of clipboard managers and history.
    std::function<void(const QString& text, bool sensitive)> writeClipboardText =
        [](const QString& text, bool sensitive) {
            QGuiApplication::clipboard()->setMimeData(makeClipboardData(text, sensitive));
        };

    // Empties the clipboard.
    std::function<void()> clearClipboard = [] { QGuiApplication::clipboard()->clear(); };

    // Runs `work` once on the interface thread after `delay`, unless `context` is gone by then.
    std::function<void(std::chrono::milliseconds delay, QObject* context,
                       std::function<void()> work)>
        runLater =
            [](std::chrono::milliseconds delay, QObject* context, std::function<void()> work) {
                QTimer::singleShot(delay, context, std::move(work));
            };

    // The file picker: several files of any type, or nothing when the user cancelled. Throws
    // when the picker fails.
    std::function<std::optional<QStringList>(QWidget* parent)> pickFiles = openFilePicker;
    // The folder picker: one folder, or nothing when the user cancelled. Throws when the
    // picker fails.
    std::function<std::optional<QString>(QWidget* parent)> pickFolder = openFolderPicker;
};

} // namespace vextrel
