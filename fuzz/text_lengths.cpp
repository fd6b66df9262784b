// The text engine at lengths a mutated input of a few kilobytes never has, each grown from a
// few input bytes: bodies around 1 MB (where the cipher pass starts reporting progress) and
// 1.5 MB (where the pass's second slice ends), texts and ciphertexts at
// every length limit, and streams that end a little before the body does. A progress observer
// that may throw, and an edit of the ciphertext. Every result must be the one the lengths call
// for.
//
//   byte 0   bits 1-3: the length class (see Class); bit 4: a password hash of another length
//            (bit 0: empty, or one byte too long), which both entries refuse
//   byte 1   the distance from the class's length, -64 to 63
//   byte 2   the observer throws at its N-th report; 0: never
//   byte 3   the edit: none, change a character, insert one, drop one (bits 0-1), where in
//            the body piece, in 32nds (bits 2-6), or in the check piece (bit 7)
//   rest     the text's characters, repeated (letters where they are not UTF-8)
#include "format/base64.h"
#include "format/text_format.h"
#include "fuzz_support.h"
#include "vextrel/text_engine.h"
#include "vextrel/utf8_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using namespace vextrel;

enum class Class {
    free,           // the text as it comes
    longBody,       // around 1 MB of body: the cipher pass reports progress
    secondSlice,    // around 1.5 MB of body: the end of the pass's second slice
    plainLimit,     // around the longest plain text (short streams: it cannot fit them)
    pieceLimit,     // a body piece around its longest length
    pieceShortest,  // a body piece around its shortest length
    decodedLimit,   // a body piece that decodes to around the longest body
    streamTooShort, // streams that end around where the body does
};

constexpr std::size_t kLongBody = 1 << 20;
constexpr std::size_t kTwoSlices = 2 * (3 << 18);
// The lead-in block of a text of 100 bytes or more: 17 to 66 bytes.
constexpr std::size_t kTypicalLeadIn = 42;
constexpr std::size_t kShortSteps = 64;

std::string textOf(std::span<const std::uint8_t> source, std::size_t length) {
    std::string unit(charsOf(source));
    if (unit.empty() || !isValidUtf8(unit)) {
        for (char& c : unit) {
            c = static_cast<char>('a' + static_cast<unsigned char>(c) % 26);
        }
        if (unit.empty()) {
            unit = "text ";
        }
    }
    std::string text;
    text.reserve(length);
    while (text.size() + unit.size() <= length) {
        text += unit;
    }
    text.append(length - text.size(), 'x');
    return text;
}

// Progress reports of one entry: stages in order, done never back and never past the total,
// each stage ending at its total, and the cipher pass only for long bodies.
class Observer {
public:
    explicit Observer(std::size_t throwAt) : throwAt_(throwAt) {}

    void attach(TextEngine& engine) {
        engine.setProgressObserver([this](const TextProgress& p) { seen(p); });
    }
    // Before each entry; the N-th report is counted over the whole run.
    void reset() {
        reports_.clear();
        threw_ = false;
    }
    bool threw() const { return threw_; }

    // After an entry that went through to a result with a text.
    void checkComplete(std::size_t bodySize) const {
        FUZZ_CHECK(!reports_.empty());
        bool derivationEnded = false;
        bool passReported = false;
        for (const TextProgress& p : reports_) {
            if (p.stage == TextStage::keyDerivation) {
                derivationEnded = p.done == p.total;
            } else {
                FUZZ_CHECK(p.total == bodySize);
                passReported = true;
            }
        }
        FUZZ_CHECK(derivationEnded);
        FUZZ_CHECK(passReported == (bodySize > kLongBody));
        if (passReported) {
            FUZZ_CHECK(reports_.back().stage == TextStage::cipherPass &&
                       reports_.back().done == bodySize);
        }
    }

private:
    void seen(const TextProgress& p) {
        FUZZ_CHECK(p.done <= p.total);
        if (!reports_.empty()) {
            const TextProgress& last = reports_.back();
            FUZZ_CHECK(
                !(last.stage == TextStage::cipherPass && p.stage == TextStage::keyDerivation));
            if (last.stage == p.stage) {
                FUZZ_CHECK(p.done >= last.done && p.total == last.total);
            }
        }
        reports_.push_back(p);
        if (++count_ == throwAt_) {
            threw_ = true;
            throw std::runtime_error("the observer stops the entry");
        }
    }

    std::size_t throwAt_;
    std::size_t count_ = 0;
    std::vector<TextProgress> reports_;
    bool threw_ = false;
};

TextResult encryptText(const TextEngine& engine, std::string text) {
    TextArguments arguments{fuzz::fixedPasswordHash(), std::move(text)};
    TextResult result = engine.textEncryptor(arguments);
    for (std::uint8_t b : arguments.passwordHash) {
        FUZZ_CHECK(b == 0);
    }
    return result;
}

// The edit of a ciphertext the recipe asks for, or none.
std::optional<std::string> edited(const std::string& cipherText, std::uint8_t edit) {
    if (edit % 4 == 0) {
        return std::nullopt;
    }
    const std::size_t bodyPiece = cipherText.size() - 88 - 44;
    const std::size_t at = (edit & 0x80) != 0
                               ? cipherText.size() - 44 + (edit >> 2) % 44
                               : 88 + std::min(bodyPiece - 1, bodyPiece * ((edit >> 2) % 32) / 32);
    std::string text = cipherText;
    switch (edit % 4) {
    case 1:
        text[at] = text[at] == 'A' ? 'B' : 'A';
        break;
    case 2:
        text.insert(at, 1, 'A');
        break;
    default:
        text.erase(at, 1);
        break;
    }
    return text;
}

// A ciphertext with a real header piece and a well-formed check piece around a body piece of
// this length.
std::string withBodyPiece(std::size_t length) {
    static const std::string header = [] {
        const TextEngine engine(kShortSteps);
        return encryptText(engine, "header").at(1).substr(0, 88);
    }();
    return header + std::string(length, 'A') + std::string(43, 'A') + "=";
}

// Encrypts the text, decrypts it back and tries the edit; every result as the lengths say.
void roundTrip(const TextEngine& engine, Observer& observer, const std::string& text,
               std::uint8_t edit) {
    const std::string_view plain = trimmedView(text);
    observer.reset();
    const TextResult encrypted = encryptText(engine, text);
    if (plain.empty()) {
        FUZZ_CHECK(encrypted == TextResult{std::string(kNothingToEncrypt)});
        return;
    }
    if (observer.threw()) {
        FUZZ_CHECK(encrypted == TextResult{std::string(kEncryptionFailed)});
        return;
    }
    FUZZ_CHECK(encrypted.size() == 2 && encrypted[0] == kVerdictSuccess);
    const std::string& cipherText = encrypted[1];
    const std::size_t bodySize =
        decodeBase64(cipherText.substr(88, cipherText.size() - 132))->size();
    observer.checkComplete(bodySize);

    observer.reset();
    const TextResult decrypted = fuzz::decryptText(engine, cipherText);
    if (observer.threw()) {
        FUZZ_CHECK(decrypted == TextResult{std::string(kSomeKindOfError)});
    } else {
        FUZZ_CHECK(decrypted == (TextResult{std::string(kVerdictSuccess), std::string(plain)}));
        observer.checkComplete(bodySize);
    }
    if (const std::optional<std::string> changed = edited(cipherText, edit)) {
        observer.reset();
        const TextResult result = fuzz::decryptText(engine, *changed);
        FUZZ_CHECK(result.size() != 2 || result[0] == kVerdictFail);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    const std::uint8_t flags = next();
    const auto theClass = static_cast<Class>((flags >> 1) % 8);
    const auto offset = static_cast<std::ptrdiff_t>(next() % 128) - 64;
    Observer observer(next());
    const std::uint8_t edit = next();
    const std::span<const std::uint8_t> source(data + at, size - at);
    if ((flags & 0x10) != 0) {
        const TextEngine engine(kShortSteps);
        SecureBytes shortHash = fuzz::fixedPasswordHash();
        shortHash.resize(flags % 2 == 0 ? 0 : kPasswordHashSize + 1);
        TextArguments arguments{shortHash, std::string(charsOf(source))};
        FUZZ_CHECK(engine.textEncryptor(arguments) == TextResult{std::string(kSomeKindOfError)});
        TextArguments again{shortHash, std::string(charsOf(source))};
        FUZZ_CHECK(engine.textDecryptor(again) == TextResult{std::string(kSomeKindOfError)});
        for (std::uint8_t b : arguments.passwordHash) {
            FUZZ_CHECK(b == 0);
        }
        return 0;
    }
    auto around = [offset](std::size_t length) {
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(length) + offset);
    };
    auto engineWithSteps = [&](std::size_t steps) {
        TextEngine engine(steps);
        observer.attach(engine);
        return engine;
    };
    // Streams long enough for the longest body: the padding brings a short text to 100 bytes
    // and adds up to 49, the lead-in block adds 17.
    auto engineFor = [&](std::size_t plainLength) {
        return engineWithSteps((std::max<std::size_t>(plainLength, 100) + 66) / 64 + 1);
    };

    switch (theClass) {
    case Class::free: {
        const std::string text(charsOf(source));
        if (isValidUtf8(trimmedView(text))) {
            roundTrip(engineFor(text.size()), observer, text, edit);
        } else {
            FUZZ_CHECK(encryptText(engineFor(text.size()), text) ==
                       TextResult{std::string(kSomeKindOfError)});
        }
        break;
    }
    case Class::longBody:
    case Class::secondSlice: {
        const std::size_t body = theClass == Class::longBody ? kLongBody : kTwoSlices;
        const std::string text = textOf(source, around(body - kTypicalLeadIn));
        roundTrip(engineFor(text.size()), observer, text, edit);
        break;
    }
    case Class::plainLimit: {
        // Streams far shorter than the text: under the limit the stream-end check fails it.
        const std::string text = textOf(source, around(kTextMaxPlainBytes));
        const TextEngine engine = engineWithSteps(kShortSteps);
        observer.reset();
        const std::size_t plain = trimmedView(text).size();
        FUZZ_CHECK(encryptText(engine, text) ==
                   TextResult{std::string(plain > kTextMaxPlainBytes ? kNotDesignedForInput
                                                                     : kEncryptionFailed)});
        break;
    }
    case Class::pieceLimit:
    case Class::pieceShortest: {
        const std::size_t length = theClass == Class::pieceLimit
                                       ? around(kTextMaxBodyPieceLength)
                                       : kTextMinBodyPieceLength + offset % 8;
        const TextResult result =
            fuzz::decryptText(engineWithSteps(kShortSteps), withBodyPiece(length));
        if (length < kTextMinBodyPieceLength || length > kTextMaxBodyPieceLength) {
            FUZZ_CHECK(result == TextResult{std::string(kBodyLengthError)});
        } else if (length % 4 != 0) {
            FUZZ_CHECK(result == TextResult{std::string(kBodyPieceError)});
        } else if (length / 4 * 3 > kTextMaxBodyBytes) {
            FUZZ_CHECK(result == TextResult{std::string(kNotDesignedForInput)});
        } else {
            // A short body under the wrong keys: a lead-in block longer than the body, plain
            // bytes that are not UTF-8, or a text that fails its check.
            FUZZ_CHECK(result == TextResult{std::string(kSomeKindOfError)} ||
                       (result.size() == 2 && result[0] == kVerdictFail));
        }
        break;
    }
    case Class::decodedLimit: {
        const std::size_t bytes = around(kTextMaxBodyBytes) / 3 * 3;
        const TextResult result =
            fuzz::decryptText(engineWithSteps(kShortSteps), withBodyPiece(bytes / 3 * 4));
        FUZZ_CHECK(result == TextResult{std::string(bytes > kTextMaxBodyBytes ? kNotDesignedForInput
                                                                              : kSomeKindOfError)});
        break;
    }
    case Class::streamTooShort: {
        const std::string text = textOf(source, 100 + static_cast<std::size_t>(offset + 64));
        const std::size_t plain = trimmedView(text).size();
        // Streams of 64 s bytes around the body (the lead-in block takes 17 to 66 bytes).
        const std::size_t steps = (plain + 17 + static_cast<std::size_t>(offset + 64) % 50) / 64;
        const TextEngine shortEngine = engineWithSteps(std::max<std::size_t>(steps, 1));
        observer.reset();
        const TextResult encrypted = encryptText(shortEngine, text);
        if (plain == 0) {
            FUZZ_CHECK(encrypted == TextResult{std::string(kNothingToEncrypt)});
            break;
        }
        if (encrypted.size() == 1) {
            FUZZ_CHECK(encrypted == TextResult{std::string(kEncryptionFailed)});
            break;
        }
        // A ciphertext whose body outgrows the decryptor's streams fails at their end.
        const std::string& cipherText = encrypted[1];
        const std::size_t bodySize =
            decodeBase64(cipherText.substr(88, cipherText.size() - 132))->size();
        FUZZ_CHECK(bodySize <= 64 * shortEngine.streamSteps());
        if (bodySize > 64) {
            observer.reset();
            FUZZ_CHECK(fuzz::decryptText(engineWithSteps((bodySize - 1) / 64), cipherText) ==
                       TextResult{std::string(kSomeKindOfError)});
        }
        break;
    }
    }
    return 0;
}
