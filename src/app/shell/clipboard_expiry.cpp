/*
 * Tracks one copied text at a time by its SHA-256 digest. A timer and the destructor both end in
 * the same check, which clears the clipboard only when the digest of its present text matches.
 */
#include "shell/clipboard_expiry.h"

#include <QCryptographicHash>

namespace vextrel {

namespace {

QByteArray digestOf(const QString& text) {
    return QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(text.constData()), text.size() * 2),
        QCryptographicHash::Sha256);
}

} // namespace

ClipboardExpiry::ClipboardExpiry(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("clipboardExpiry"));
}

ClipboardExpiry::~ClipboardExpiry() {
    clearIfStillHeld();
}

void ClipboardExpiry::watch(const QString& text, const PlatformSeams& seams) {
    digest_ = digestOf(text);
    read_ = seams.readClipboardText;
    clear_ = seams.clearClipboard;
    // Timers are not cancelled, only outdated: with copies at 0 s and 40 s, the first timer fires
    // at 60 s, finds generation 1 against 2 and does nothing; the second acts at 100 s.
    const unsigned generation = ++generation_;
    seams.runLater(std::chrono::duration_cast<std::chrono::milliseconds>(kLifetime), this,
                   [this, generation] {
                       // A later copy has its own minute.
                       if (generation == generation_) {
                           clearIfStillHeld();
                       }
                   });
}

void ClipboardExpiry::clearIfStillHeld() {
    if (digest_.isEmpty()) {
        return;
    }
    const QByteArray watched = digest_;
    // Watching ends before the clipboard is touched, so a repeated call returns early.
    digest_.clear();
    const std::optional<QString> held = read_ ? read_() : std::nullopt;
    if (held && digestOf(*held) == watched && clear_) {
        clear_();
    }
}

} // namespace vextrel
