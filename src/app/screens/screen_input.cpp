/*
 * Turns screen text into valid UTF-8 for the core, and the core's text back into QString. A text
 * passes through surrogate repair, encoding and then trimming, and each step wipes the working
 * copy it made. The blank test and the password check both build on trimmedScreenText, so they
 * judge a text by the same rule.
 */
#include "screens/screen_input.h"

#include "vextrel/password_rule.h"
#include "vextrel/secure_bytes.h"
#include "vextrel/utf8_text.h"

#include <optional>

namespace vextrel {

namespace {

bool pairedAt(const QString& text, qsizetype i) {
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
}

bool hasLoneSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (pairedAt(text, i)) {
            // Steps over the low half, which would otherwise be taken for a lone surrogate on the
            // next pass.
            ++i;
        } else if (text.at(i).isSurrogate()) {
            return true;
        }
    }
    return false;
}

// Puts one unit in place of one unit, so the length stays the same.
QString replaceLoneSurrogates(const QString& text) {
    QString cleaned;
    cleaned.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (pairedAt(text, i)) {
            cleaned.append(text.at(i));
            cleaned.append(text.at(++i));
        } else if (text.at(i).isSurrogate()) {
            cleaned.append(QChar(QChar::ReplacementCharacter));
        } else {
            cleaned.append(text.at(i));
        }
    }
    return cleaned;
}

// Passwords and plain texts pass through here: the temporary copies are wiped, not just freed.
std::string utf8Of(QString text) {
    QByteArray bytes = text.toUtf8();
    std::string out(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    secureWipe(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return out;
}

} // namespace

std::string screenTextToUtf8(const QString& text) {
    if (!hasLoneSurrogate(text)) {
        return utf8Of(text);
    }
    QString cleaned = replaceLoneSurrogates(text);
    std::string out = utf8Of(cleaned);
    // The copy passed to utf8Of is gone by now, so data() reaches the original buffer and does not
    // detach a new one. The size is in bytes: 10 units make 20.
    secureWipe(cleaned.data(), static_cast<std::size_t>(cleaned.size()) * sizeof(QChar));
    return out;
}

std::string trimmedScreenText(const QString& text) {
    std::string whole = screenTextToUtf8(text);
    std::string trimmed = trimWhiteSpace(whole);
    secureWipe(whole.data(), whole.size());
    return trimmed;
}

bool isBlankScreenText(const QString& text) {
    // The core's trimming rule, applied piece by piece from the start: a text that is not
    // blank is decided by its first piece.
    constexpr qsizetype kPiece = 4096;
    // The last piece may be short: 5000 units are read as 4096 and 904. An empty text skips the
    // loop and counts as blank.
    for (qsizetype at = 0; at < text.size(); at += kPiece) {
        if (!trimmedScreenText(text.mid(at, kPiece)).empty()) {
            return false;
        }
    }
    return true;
}

QString fromCore(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString checkPassword(const QString& passwordField, const QString* checkField,
                      std::string& password) {
    password = trimmedScreenText(passwordField);
    // Declared outside the branch because confirmation is only a view into it and must stay valid
    // until passwordRefusal returns.
    std::string check;
    const WipeOnExit checkWipe{check};
    std::optional<std::string_view> confirmation;
    if (checkField != nullptr) {
        check = trimmedScreenText(*checkField);
        confirmation = check;
    }
    const std::optional<std::string_view> refusal = passwordRefusal(password, confirmation);
    if (!refusal) {
        return {};
    }
    secureWipe(password.data(), password.size());
    // Wiping overwrites the characters but keeps the length, so the string is emptied as well.
    password.clear();
    return fromCore(*refusal);
}

} // namespace vextrel
