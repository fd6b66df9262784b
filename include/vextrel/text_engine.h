#pragma once

#include "vextrel/gearbox.h"
#include "vextrel/secure_bytes.h"
#include "vextrel/text_limits.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vextrel {

// The argument list of both entries. The entry overwrites passwordHash with zeros (keeping
// its length) before it returns, whatever the outcome; text is left as it is.
struct TextArguments {
    SecureBytes passwordHash;
    std::string text;
};

// Two entries ("success" or "fail", then the text) or one entry, a message: the result list
// of both entries, as the fronts and the fuzz targets receive it.
using TextResult = std::vector<std::string>;

// A text result as callers branch on it. A list of any other shape is malformed (no engine
// gives one, but a front must still do something sound with it).
struct TextOutcome {
    enum class Kind {
        success,      // the text, its check value matched (or a fresh ciphertext)
        fail,         // the text, its check value did not match
        otherVerdict, // two entries whose first is neither verdict: the text
        message,      // one entry: the message to show
        malformed,    // none or more than two entries: the first, if any
    };
    Kind kind;
    // A view into the result list, which must outlive it: a plain text is not copied again.
    std::string_view text;

    bool carriesText() const noexcept {
        return kind == Kind::success || kind == Kind::fail || kind == Kind::otherVerdict;
    }
};

TextOutcome readTextResult(const TextResult& result) noexcept;
TextOutcome readTextResult(TextResult&& result) = delete;

enum class TextStage { keyDerivation, cipherPass };

// keyDerivation counts the chain steps of both streams together; cipherPass counts body bytes
// (lead-in block and plain bytes) and is reported only for texts long enough for it to matter.
// Each stage ends with a report of done == total.
struct TextProgress {
    TextStage stage;
    std::uint64_t done;
    std::uint64_t total;
};
using TextProgressObserver = std::function<void(const TextProgress&)>;

// Encrypts a text into the one-line text ciphertext and back. Entries never throw: every
// failure is a one-message result, with every buffer of key material or plain bytes wiped.
class TextEngine {
public:
    // streamSteps is the stream derivation length; anything but the default only serves
    // tests and fuzzing, where every length limit still holds and a text that outgrows a
    // short stream fails instead of reading past it.
    explicit TextEngine(std::size_t streamSteps = kStreamSteps) : streamSteps_(streamSteps) {}

    TextResult textEncryptor(TextArguments& arguments) const noexcept;
    TextResult textDecryptor(TextArguments& arguments) const noexcept;

    // Called on the thread that runs an entry, at most every few milliseconds.
    void setProgressObserver(TextProgressObserver observer) { progress_ = std::move(observer); }

    std::size_t streamSteps() const noexcept { return streamSteps_; }

private:
    TextResult encrypt(SecureBytes& passwordHash, std::string_view plain) const;
    TextResult decrypt(SecureBytes& passwordHash, std::string_view cipherText) const;
    SecureBytes makeLeadIn(std::size_t plainSize) const;
    TextResult decryptBody(SecureBytes& passwordHash, std::string_view messageSeed,
                           SecureBytes& body, std::span<const std::uint8_t> storedCheck) const;

    Gearbox gearbox_;
    std::size_t streamSteps_;
    TextProgressObserver progress_;
};

} // namespace vextrel
