#pragma once

#include <QWidget>

#include <string>

class QLineEdit;
class QToolButton;

namespace vextrel {

class StrengthMeter;

// The password row ("Password or passphrase") and the check row ("Password / passphrase
// check") of both work screens. Each is a single-line field with an eye button at its right
// end. Both fields are hidden behind "•" until the user asks to see them (a password on
// screen by default could be read over the user's shoulder); either eye button shows or hides
// both fields together. Under the rows, the strength of the password as it is typed: advice
// only, it never decides whether a run starts.
class PasswordRows : public QWidget {
    Q_OBJECT

public:
    inline static const QString kPasswordLabel = QStringLiteral("Password or passphrase");
    inline static const QString kCheckLabel = QStringLiteral("Password / passphrase check");

    explicit PasswordRows(QWidget* parent = nullptr);

    // The texts as typed, untrimmed. Object names "passwordField" and "passwordCheckField".
    QString passwordField() const;
    QString passwordCheckField() const;

    // The typed password, checked as checkPassword checks it: for an encryption the check field
    // must match; for a decryption it plays no part. Empty on success, with the password in
    // `password` (the caller wipes it); otherwise the message to show.
    QString encryptionPassword(std::string& password) const;
    QString decryptionPassword(std::string& password) const;

    bool obscurePasswords() const { return obscurePasswords_; }
    void setObscurePasswords(bool obscure);

    QLineEdit* passwordEdit() const { return passwordEdit_; }
    QLineEdit* passwordCheckEdit() const { return passwordCheckEdit_; }
    // Object names "passwordEye" and "passwordCheckEye".
    QToolButton* passwordEye() const { return passwordEye_; }
    QToolButton* passwordCheckEye() const { return passwordCheckEye_; }
    // Object name "passwordStrength".
    StrengthMeter* strengthMeter() const { return strengthMeter_; }

signals:
    void obscurePasswordsChanged(bool obscure);

private:
    QWidget* passwordRow1();
    QWidget* passwordRow2();
    QWidget* buildRow(const QString& label, const QString& name, QLineEdit*& edit,
                      QToolButton*& eye);
    void redraw();
    void estimateStrength(const QString& typed);

    bool obscurePasswords_ = true;
    QLineEdit* passwordEdit_ = nullptr;
    QLineEdit* passwordCheckEdit_ = nullptr;
    QToolButton* passwordEye_ = nullptr;
    QToolButton* passwordCheckEye_ = nullptr;
    StrengthMeter* strengthMeter_ = nullptr;
};

} // namespace vextrel
