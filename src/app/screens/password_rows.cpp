#include "screens/password_rows.h"

#include "screens/screen_input.h"
#include "widgets/labelled_frame.h"
#include "widgets/line_icons.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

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
    redraw();
}

QWidget* PasswordRows::passwordRow1() {
    return buildRow(kPasswordLabel, QStringLiteral("password"), passwordEdit_, passwordEye_);
}

QWidget* PasswordRows::passwordRow2() {
    return buildRow(kCheckLabel, QStringLiteral("passwordCheck"), passwordCheckEdit_,
                    passwordCheckEye_);
}

QWidget* PasswordRows::buildRow(const QString& label, const QString& name, QLineEdit*& edit,
                                QToolButton*& eye) {
    auto* frame = new LabelledFrame(label);
    frame->setObjectName(name + QStringLiteral("Row"));

    edit = new QLineEdit;
    edit->setObjectName(name + QStringLiteral("Field"));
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
    if (obscure == obscurePasswords_) {
        return;
    }
    obscurePasswords_ = obscure;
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
        edit->setEchoMode(obscurePasswords_ ? QLineEdit::Password : QLineEdit::Normal);
    }
    for (QToolButton* eye : {passwordEye_, passwordCheckEye_}) {
        eye->setIcon(icon);
        eye->setToolTip(action);
        eye->setAccessibleName(action);
    }
}

QString PasswordRows::encryptionPassword(std::string& password) const {
    const QString check = passwordCheckField();
    return checkPassword(passwordField(), &check, password);
}

QString PasswordRows::decryptionPassword(std::string& password) const {
    return checkPassword(passwordField(), nullptr, password);
}

} // namespace vextrel
