#include "vextrel/text_engine.h"

#include "cipher/check_chain.h"
#include "cipher/message_keys.h"
#include "cipher/text_body.h"
#include "format/base64.h"
#include "format/lead_in.h"
#include "format/seed_field.h"
#include "format/text_format.h"
#include "vextrel/byte_views.h"
#include "vextrel/messages.h"
#include "vextrel/secure_bytes.h"
#include "vextrel/utf8_text.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace vextrel {
namespace {

// Bodies longer than this report the progress of their cipher pass.
constexpr std::size_t kLongBody = 1 << 20;
constexpr auto kProgressInterval = std::chrono::milliseconds(5);

TextResult message(std::string_view text) {
    return {std::string(text)};
}

class ProgressReporter {
public:
    explicit ProgressReporter(const TextProgressObserver& observer) : observer_(observer) {}

    bool active() const noexcept { return static_cast<bool>(observer_); }

    // The last report of a stage (done == total) always goes out.
    void report(TextStage stage, std::uint64_t done, std::uint64_t total) {
        if (!observer_) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (done < total && now - last_ < kProgressInterval) {
            return;
        }
        last_ = now;
        observer_(TextProgress{stage, done, total});
    }

private:
    const TextProgressObserver& observer_;
    std::chrono::steady_clock::time_point last_{};
};

// Keys for a body of bodySize bytes: only the stream bytes it reads are kept.
MessageKeys deriveKeys(const SecureBytes& passwordHash, std::string_view messageSeed,
                       Direction direction, std::size_t steps, std::size_t bodySize,
                       ProgressReporter& reporter) {
    const MessageKeysProgress onSteps = [&reporter](std::size_t done, std::size_t total) {
        reporter.report(TextStage::keyDerivation, done, total);
    };
    KeyDerivation how;
    how.steps = steps;
    how.streamBytes = bodySize;
    how.progress = reporter.active() ? &onSteps : nullptr;
    MessageKeys keys = deriveMessageKeys(passwordHash.span(), messageSeed, direction, how);
    reporter.report(TextStage::keyDerivation, 2 * steps, 2 * steps);
    return keys;
}

// Progress of the cipher pass, for long bodies and only when someone listens.
struct PassReport {
    BodyProgress report;
    const BodyProgress* forBody(std::size_t bodySize) const {
        return bodySize > kLongBody && report ? &report : nullptr;
    }
};

// A ciphertext counted in characters (docs/FORMAT.md, "Characters"): a ciphertext is ASCII,
// where characters and bytes are the same; anything else is counted in characters so that the
// pieces split where a reader expects.
class Characters {
public:
    explicit Characters(std::string_view text)
        : text_(text), ascii_(isAscii(text)),
          length_(ascii_ ? text.size() : countCharacters(text)) {}

    std::size_t length() const noexcept { return length_; }
    // The byte offset of the character at index (at most length()).
    std::size_t offsetOf(std::size_t index) const noexcept {
        return ascii_ ? index : characterOffset(text_, index);
    }

private:
    std::string_view text_;
    bool ascii_;
    std::size_t length_;
};

PassReport passReport(ProgressReporter& reporter) {
    if (!reporter.active()) {
        return {};
    }
    return {[&reporter](std::size_t done, std::size_t total) {
        reporter.report(TextStage::cipherPass, done, total);
    }};
}

} // namespace

TextResult TextEngine::textEncryptor(TextArguments& arguments) const noexcept {
    SecureBytes& hash = arguments.passwordHash;
    try {
        TextResult result;
        if (hash.size() != kPasswordHashSize) {
            result = message(kSomeKindOfError);
        } else {
            const std::string_view plain = trimmedView(arguments.text);
            if (plain.size() > kTextMaxPlainBytes) {
                result = message(kNotDesignedForInput);
            } else if (plain.empty()) {
                result = message(kNothingToEncrypt);
            } else if (!isValidUtf8(plain)) {
                // Bytes that are not UTF-8 would encrypt into a ciphertext that can never be
                // decrypted, so they are refused as a malformed argument.
                result = message(kSomeKindOfError);
            } else {
                result = encrypt(hash, plain);
            }
        }
        hash.wipe();
        return result;
    } catch (...) {
        hash.wipe();
    }
    try {
        return message(kEncryptionFailed);
    } catch (...) {
        return {};
    }
}

TextResult TextEngine::encrypt(SecureBytes& passwordHash, std::string_view plain) const {
    ProgressReporter reporter(progress_);
    const std::string messageSeed = gearbox_.generateRandomString(kMessageSeedLength);
    // The lead-in comes first: its length tells how much of the streams the body reads.
    const SecureBytes leadIn = makeLeadIn(plain.size());
    const std::size_t bodySize = leadIn.size() + plain.size();
    const MessageKeys keys =
        deriveKeys(passwordHash, messageSeed, Direction::encrypt, streamSteps_, bodySize, reporter);
    passwordHash.wipe();

    // The three pieces, written in place: the header, the body as it is enciphered, the check.
    const std::size_t bodyPieceLength = base64EncodedLength(bodySize);
    std::string cipherText;
    const std::size_t cipherLength = kHeaderPieceLength + bodyPieceLength + kCheckPieceLength;
    cipherText.reserve(cipherLength);
    adviseLargePages(cipherText.data(), cipherLength);
    cipherText.resize(cipherLength);
    encodeBase64To(makeSeedField(messageSeed).span(), cipherText.data());
    const PassReport pass = passReport(reporter);
    const CheckValue checkValue =
        encipherTextBody(leadIn.span(), bytesOf(plain), keys, kTextCheckBlockSize,
                         cipherText.data() + kHeaderPieceLength, pass.forBody(bodySize));
    encodeBase64To(checkValue, cipherText.data() + kHeaderPieceLength + bodyPieceLength);
    if (pass.forBody(bodySize) != nullptr) {
        reporter.report(TextStage::cipherPass, bodySize, bodySize);
    }

    TextResult result;
    result.reserve(2);
    result.emplace_back(kVerdictSuccess);
    result.push_back(std::move(cipherText));
    return result;
}

SecureBytes TextEngine::makeLeadIn(std::size_t plainSize) const {
    const SecureBytes chainSeed = gearbox_.generateRandomBytes();
    // The padding counts as plain bytes.
    std::string padding = gearbox_.makePadding(static_cast<std::int64_t>(plainSize));
    const WipeOnExit paddingWipe{padding};
    return makeTextLeadIn(padding, chainSeed.span());
}

TextResult TextEngine::textDecryptor(TextArguments& arguments) const noexcept {
    SecureBytes& hash = arguments.passwordHash;
    try {
        TextResult result = hash.size() == kPasswordHashSize ? decrypt(hash, arguments.text)
                                                             : message(kSomeKindOfError);
        hash.wipe();
        return result;
    } catch (...) {
        hash.wipe();
    }
    try {
        return message(kSomeKindOfError);
    } catch (...) {
        return {};
    }
}

// Throws for every failure that ends in the general message; returns the other messages. The
// steps and their messages come in the order of docs/FORMAT.md, "Limits and results".
TextResult TextEngine::decrypt(SecureBytes& passwordHash, std::string_view cipherText) const {
    const Characters characters(cipherText);
    if (characters.length() < kCheckPieceLength) {
        return message(kSomethingNotRight);
    }
    const std::size_t restLength = characters.length() - kCheckPieceLength;
    const std::size_t checkStart = characters.offsetOf(restLength);
    const std::optional<SecureBytes> storedCheck = decodeBase64(cipherText.substr(checkStart));
    if (!storedCheck) {
        return message(kSomethingNotRight);
    }

    if (restLength < kHeaderPieceLength) {
        throw std::invalid_argument("no header piece");
    }
    const std::size_t headerEnd = characters.offsetOf(kHeaderPieceLength);
    const std::optional<SecureBytes> messageSeed = readHeaderPiece(cipherText.substr(0, headerEnd));
    if (!messageSeed) {
        throw std::invalid_argument("the header piece holds no message seed");
    }

    const std::size_t bodyLength = restLength - kHeaderPieceLength;
    if (bodyLength < kTextMinBodyPieceLength || bodyLength > kTextMaxBodyPieceLength) {
        return message(kBodyLengthError);
    }
    std::optional<SecureBytes> body =
        decodeBase64(cipherText.substr(headerEnd, checkStart - headerEnd));
    if (!body) {
        return message(kBodyPieceError);
    }
    if (body->size() > kTextMaxBodyBytes) {
        return message(kNotDesignedForInput);
    }
    return decryptBody(passwordHash, charsOf(messageSeed->span()), *body, storedCheck->span());
}

TextResult TextEngine::decryptBody(SecureBytes& passwordHash, std::string_view messageSeed,
                                   SecureBytes& body,
                                   std::span<const std::uint8_t> storedCheck) const {
    ProgressReporter reporter(progress_);
    const MessageKeys keys = deriveKeys(passwordHash, messageSeed, Direction::decrypt, streamSteps_,
                                        body.size(), reporter);
    passwordHash.wipe();

    TextResult result;
    result.reserve(2);
    std::string plainText;
    // The plain text is wiped on every way out but the one that returns it.
    WipeOnExit plainWipe{plainText};
    const PassReport pass = passReport(reporter);
    CheckValue computed = decipherTextBody(
        body, keys, kTextCheckBlockSize,
        [&plainText](std::span<const std::uint8_t> plain) {
            if (!isValidUtf8(charsOf(plain))) {
                throw std::invalid_argument("the plain bytes are not UTF-8");
            }
            plainText.reserve(plain.size());
            adviseLargePages(plainText.data(), plain.size());
            plainText.assign(charsOf(plain));
        },
        pass.forBody(body.size()));
    const WipeOnExit computedWipe{computed};
    if (pass.forBody(body.size()) != nullptr) {
        reporter.report(TextStage::cipherPass, body.size(), body.size());
    }
    const bool matches = Gearbox::bytesEqual(computed, storedCheck);
    result.emplace_back(matches ? kVerdictSuccess : kVerdictFail);
    plainWipe.release();
    result.push_back(std::move(plainText));
    return result;
}

TextOutcome readTextResult(const TextResult& result) noexcept {
    if (result.size() == 1) {
        return {TextOutcome::Kind::message, result[0]};
    }
    if (result.size() != 2) {
        return {TextOutcome::Kind::malformed, result.empty() ? std::string_view() : result[0]};
    }
    const TextOutcome::Kind kind = result[0] == kVerdictSuccess ? TextOutcome::Kind::success
                                   : result[0] == kVerdictFail  ? TextOutcome::Kind::fail
                                                                : TextOutcome::Kind::otherVerdict;
    return {kind, result[1]};
}

} // namespace vextrel
