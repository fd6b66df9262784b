/*
 * Builds the two password rows with the strength meter below them, and hands the typed password
 * over for checking. One flag, obscurePasswords_, governs both fields: a click on either eye flips
 * it through setObscurePasswords, and redraw brings echo modes, icons and names into line with it.
 * Each change of the first field leads to a new strength estimate; the check field has no part in
 * that. For a run, both password methods end in checkPassword, which fills the caller's string or
 * returns a message.
 */
#include "screens/password_rows.h"

#include "screens/screen_input.h"
#include "vextrel/password_strength.h"
#include "vextrel/secure_bytes.h"
#include "widgets/labelled_frame.h"
#include "widgets/line_edit_accessible.h"
#include "widgets/line_icons.h"
#include "widgets/strength_meter.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace vextrel {

namespace {

const QString kShowText = QStringLiteral("Show passwords");
const QString kHideText = QStringLiteral("Hide passwords");

} // namespace

PasswordRows::PasswordRows(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("passwordRows"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(passwordRow1());
    column->addWidget(passwordRow2());
    strengthMeter_ = new StrengthMeter;
    column->addWidget(strengthMeter_);
    // Connected after the meter exists, because estimateStrength uses it without a null test.
    connect(passwordEdit_, &QLineEdit::textChanged, this, &PasswordRows::estimateStrength);
    // Called directly because setObscurePasswords(true) would return early: the flag already
    // starts as true. The rows must be built by now, as redraw uses both fields and both eyes.
    redraw();
}

QWidget* PasswordRows::passwordRow1() {
    return buildRow(kPasswordLabel, QStringLiteral("password"), passwordEdit_, passwordEye_);
}

QWidget* PasswordRows::passwordRow2() {
    return buildRow(kCheckLabel, QStringLiteral("passwordCheck"), passwordCheckEdit_,
                    passwordCheckEye_);
}

// Fills the caller's member pointers through the two references. The name is a prefix: "password"
// gives the object names "passwordRow", "passwordField" and "passwordEye".
QWidget* PasswordRows::buildRow(const QString& label, const QString& name, QLineEdit*& edit,
                                QToolButton*& eye) {
    auto* frame = new LabelledFrame(label);
    frame->setObjectName(name + QStringLiteral("Row"));

    edit = new QLineEdit;
    edit->setObjectName(name + QStringLiteral("Field"));
    guardAssistiveEdits(edit);
    edit->setAccessibleName(label);
    edit->setFrame(false);
    // Keeps the typed password out of input-method prediction and history.
    edit->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                              Qt::ImhNoAutoUppercase);
    // The bullet "•" for every hidden character, whatever the style would pick.
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));

    eye = new QToolButton;
    eye->setObjectName(name + QStringLiteral("Eye"));
    eye->setAutoRaise(true);
    eye->setCursor(Qt::PointingHandCursor);
    eye->setIconSize(QSize(20, 20));
    eye->setAccessibleDescription(QStringLiteral("Shows or hides both password fields"));
    // Flips the flag shared by both rows, so an eye never acts on its own field alone.
    connect(eye, &QToolButton::clicked, this, [this] { setObscurePasswords(!obscurePasswords_); });

    frame->content()->addWidget(edit, 1);
    frame->content()->addWidget(eye);
    return frame;
}

QString PasswordRows::passwordField() const {
    return passwordEdit_->text();
}

QString PasswordRows::passwordCheckField() const {
    return passwordCheckEdit_->text();
}

void PasswordRows::setObscurePasswords(bool obscure) {
    // Without this return the signal would also go out when nothing changed, and a listener that
    // sets the same value back could loop.
    if (obscure == obscurePasswords_) {
        return;
    }
    obscurePasswords_ = obscure;
    // Redrawn before the signal, so listeners find the fields already in their new state.
    redraw();
    emit obscurePasswordsChanged(obscure);
}

void PasswordRows::redraw() {
    // While hidden the eye offers to show the passwords; while shown, the struck eye offers to
    // hide them again.
    const QIcon icon = makeLineIcon(obscurePasswords_ ? LineIcon::Eye : LineIcon::EyeStruck,
                                    palette().color(QPalette::ButtonText));
    const QString action = obscurePasswords_ ? kShowText : kHideText;
    for (QLineEdit* edit : {passwordEdit_, passwordCheckEdit_}) {
        // The echo mode changes only how the text is drawn; what was typed stays in the field.
        edit->setEchoMode(obscurePasswords_ ? QLineEdit::Password : QLineEdit::Normal);
    }
    for (QToolButton* eye : {passwordEye_, passwordCheckEye_}) {
        eye->setIcon(icon);
        eye->setToolTip(action);
    }
    // A screen reader names each eye for the field it sits in; both show or hide both fields.
    passwordEye_->setAccessibleName(obscurePasswords_ ? QStringLiteral("Show password")
                                                      : QStringLiteral("Hide password"));
    passwordCheckEye_->setAccessibleName(obscurePasswords_ ? QStringLiteral("Show password check")
                                                           : QStringLiteral("Hide password check"));
}

// Trims as checkPassword does, so the meter rates the password a run would use, without any spare
// characters around it. The local copy is wiped on both ways out.
void PasswordRows::estimateStrength(const QString& typed) {
    std::string password = trimmedScreenText(typed);
    const WipeOnExit passwordWipe{password};
    const std::optional<StrengthEstimate> estimate =
        password.empty() ? std::nullopt : estimatePasswordStrength(password);
    // Reached with no estimate when trimming leaves nothing or when the estimator gives none; the
    // meter is cleared so that no older rating stays up.
    if (!estimate) {
        strengthMeter_->clearEstimate();
        return;
    }
    strengthMeter_->showEstimate(*estimate);
}

QString PasswordRows::encryptionPassword(std::string& password) const {
    const QString check = passwordCheckField();
    // The pointer is never null here, so an empty check field still counts as a confirmation to
    // compare, not as a missing one.
    return checkPassword(passwordField(), &check, password);
}

QString PasswordRows::decryptionPassword(std::string& password) const {
    // The null pointer means there is nothing to confirm, so leftover text in the check field
    // cannot stop a decryption.
    return checkPassword(passwordField(), nullptr, password);
}

} // namespace vextrel
