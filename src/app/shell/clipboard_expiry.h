#pragma once

#include "shell/platform_seams.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace vextrel {

// Takes a decrypted text that "Copy" put on the clipboard off it again: after kLifetime, and
// when the program ends (this object goes with the window), provided the clipboard still holds
// that text; whatever has been copied since stays where the user put it. A ciphertext is safe
// to keep and is never watched. Only a digest of the watched text is kept, not the text.
class ClipboardExpiry : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kLifetime{60};

    explicit ClipboardExpiry(QObject* parent = nullptr);
    ~ClipboardExpiry() override;

    // Watches `text`, just put on the clipboard through `seams`, in place of any text watched
    // before; the clipboard is read and cleared through the same seams.
    void watch(const QString& text, const PlatformSeams& seams);
    // Clears the clipboard if it still holds the watched text; either way stops watching.
    void clearIfStillHeld();
    bool watching() const { return !digest_.isEmpty(); }

private:
    QByteArray digest_;
    unsigned generation_ = 0;
    std::function<std::optional<QString>()> read_;
    std::function<void()> clear_;
};

} // namespace vextrel
