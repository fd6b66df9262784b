#include "dialogs/common.h"

#include "dialogs/about_text.h"
#include "dialogs/alert_dialog.h"
#include "dialogs/dialog_parts.h"
#include "dialogs/result_report.h"
#include "dialogs/scroll_bar_dialog.h"
#include "wait/wait_screen.h"
#include "widgets/logo.h"
#include "widgets/text_block.h"
#include "widgets/theme.h"

#include "vextrel/messages.h"
#include "vextrel/version.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vextrel {

const QString Common::appVersion = QStringLiteral("App version " VEXTREL_VERSION);
bool Common::waitShowing = false;

namespace {

const QString kCautionText =
    QString::fromUtf8(kDecryptionCaution.data(), static_cast<qsizetype>(kDecryptionCaution.size()));

const QString kResultReminder = QStringLiteral(
    "Always ensure you can decrypt what you encrypt before deleting any source material.");

// The open wait screen's dialog, so that closing the wait screen can never close another
// dialog that happens to be on top.
QPointer<QDialog>& openWaitDialog() {
    static QPointer<QDialog> dialog;
    return dialog;
}

QVBoxLayout* makeColumn(QWidget* body) {
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

TextBlock* makeText(const QString& text, const QString& objectName,
                    Qt::Alignment alignment = Qt::AlignLeft) {
    auto* block = new TextBlock(text, alignment);
    block->setObjectName(objectName);
    block->setColour(Qt::white);
    return block;
}

QWidget* makeBand(const QString& text, bool failure) {
    auto* band = new QWidget;
    band->setObjectName(failure ? QStringLiteral("failureBand") : QStringLiteral("successBand"));
    band->setAutoFillBackground(true);
    QPalette palette = band->palette();
    palette.setColor(QPalette::Window, failure ? Qt::white : Qt::black);
    band->setPalette(palette);
    auto* layout = new QVBoxLayout(band);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* label = new TextBlock(text);
    label->setObjectName(QStringLiteral("bandText"));
    label->setColour(failure ? QColor::fromRgb(kFailureRed) : QColor(Qt::white));
    layout->addWidget(label);
    return band;
}

// The launch notice and the caution share one shape: icon, logo and a text under them.
QWidget* makeNoticeBody(const QString& text, const QString& textName) {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("noticeBody"));
    QVBoxLayout* column = makeColumn(body);
    column->addWidget(makeDialogIcon(QString::fromLatin1(kAppIconPath)), 0, Qt::AlignHCenter);
    column->addSpacing(20);
    column->addWidget(makeLogo());
    column->addSpacing(10);
    column->addWidget(makeText(text, textName));
    return body;
}

QDialog* openMessage(const QString& shown, QWidget* context, std::function<void()> onClosed) {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("messageBody"));
    QVBoxLayout* column = makeColumn(body);
    column->addWidget(makeDialogIcon(QString::fromLatin1(kAppIconPath)), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(makeText(shown, QStringLiteral("messageText")));

    QPushButton* ok = makeButton(QStringLiteral("OK"), Tone::Blue, QStringLiteral("okButton"));
    auto* dialog = new ScrollBarDialog(body, {ok}, context);
    dialog->setObjectName(QStringLiteral("messageDialog"));
    dialog->setAccessibleName(QStringLiteral("Message"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    if (onClosed) {
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [onClosed = std::move(onClosed)](int) { onClosed(); });
    }
    dialog->show();
    return dialog;
}

} // namespace

Common::Common()
    : launchText(makeLaunchText()), aboutText(makeAboutText(appVersion)),
      openSourceText(makeOpenSourceText()) {}

QDialog* Common::messageUser(const QString& text, QWidget* context,
                             std::function<void()> onClosed) const {
    const bool about = text == QLatin1String("about");
    return openMessage(about ? aboutText + openSourceText : text, context, std::move(onClosed));
}

QDialog* Common::messageUserLaunch(QWidget* context,
                                   std::function<void(bool agreed)> onAnswer) const {
    QPushButton* exit =
        makeButton(QStringLiteral("No way, exit app"), Tone::Red, QStringLiteral("exitButton"));
    QPushButton* agree =
        makeButton(QStringLiteral("OK, agreed"), Tone::Green, QStringLiteral("agreeButton"));
    OverlayDialog* dialog =
        makeAlertDialog(makeNoticeBody(launchText, QStringLiteral("launchText")), {exit, agree},
                        ActionsLayout::SpreadToEnds, context);
    dialog->setObjectName(QStringLiteral("launchNotice"));
    dialog->setAccessibleName(QStringLiteral("Launch notice"));
    QObject::connect(exit, &QPushButton::clicked, dialog, [dialog] { dialog->done(0); });
    QObject::connect(agree, &QPushButton::clicked, dialog, [dialog] { dialog->done(1); });
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [onAnswer = std::move(onAnswer)](int result) {
                         if (onAnswer) {
                             onAnswer(result == 1);
                         }
                     });
    dialog->show();
    return dialog;
}

QString Common::modeOf(Direction direction) {
    const std::string_view mode = tableModeOf(direction);
    return QString::fromLatin1(mode.data(), static_cast<qsizetype>(mode.size()));
}

QDialog* Common::messageUserResult(const QStringList& results, const QString& mode,
                                   QWidget* context) const {
    const bool encrypting = mode == modeOf(Direction::encrypt);
    const ResultRows rows = sortResultLines(results);

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("reportBody"));
    QVBoxLayout* column = makeColumn(body);
    column->addWidget(
        makeDialogIcon(QString::fromLatin1(encrypting ? kAppIconPath : kAppIconGreenPath)), 0,
        Qt::AlignHCenter);
    column->addSpacing(16);
    if (encrypting) {
        column->addWidget(
            makeText(kResultReminder, QStringLiteral("reminderText"), Qt::AlignHCenter));
    }
    column->addSpacing(16);
    // A small gap keeps neighbouring bands of the same colour apart.
    auto* bands = new QVBoxLayout;
    bands->setSpacing(8);
    for (const QString& line : rows.failures) {
        bands->addWidget(makeBand(line, true));
    }
    for (const QString& line : rows.successes) {
        bands->addWidget(makeBand(line, false));
    }
    column->addLayout(bands);

    QPushButton* ok = makeButton(QStringLiteral("OK"), Tone::Blue, QStringLiteral("okButton"));
    auto* dialog = new ScrollBarDialog(body, {ok}, context);
    dialog->setObjectName(QStringLiteral("resultReport"));
    dialog->setAccessibleName(QStringLiteral("Result report"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->show();
    return dialog;
}

QDialog* Common::messageUserTextDecryptFail(QWidget* context,
                                            std::function<void()> onClosed) const {
    QPushButton* understood =
        makeButton(QStringLiteral("Understood"), Tone::Blue, QStringLiteral("understoodButton"));
    OverlayDialog* dialog =
        makeAlertDialog(makeNoticeBody(kCautionText, QStringLiteral("cautionText")), {understood},
                        ActionsLayout::Centre, context);
    dialog->setObjectName(QStringLiteral("decryptCaution"));
    dialog->setAccessibleName(QStringLiteral("Caution"));
    QObject::connect(understood, &QPushButton::clicked, dialog, [dialog] { dialog->done(1); });
    if (onClosed) {
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [onClosed = std::move(onClosed)](int) { onClosed(); });
    }
    dialog->show();
    return dialog;
}

QLabel* Common::makeLogo() {
    return vextrel::makeLogo();
}

WaitScreen* Common::showWait(QWidget* context, const QString& mode,
                             std::function<void()> onCancel) const {
    if (waitShowing) {
        return nullptr;
    }
    waitShowing = true;
    auto* wait = new WaitScreen(mode);
    QList<QPushButton*> actions;
    QPushButton* cancel = nullptr;
    if (onCancel) {
        cancel = makeButton(QStringLiteral("Cancel"), Tone::Standard,
                            QStringLiteral("waitCancelButton"));
        actions.append(cancel);
        QObject::connect(cancel, &QPushButton::clicked, cancel,
                         [cancel, onCancel = std::move(onCancel)] {
                             cancel->setEnabled(false);
                             cancel->setText(QStringLiteral("Cancelling..."));
                             onCancel();
                         });
    }
    OverlayDialog* dialog = makeAlertDialog(wait, actions, ActionsLayout::Centre, context);
    dialog->setObjectName(QStringLiteral("waitDialog"));
    dialog->setAccessibleName(QStringLiteral("Please wait"));
    openWaitDialog() = dialog;
    dialog->show();
    if (cancel != nullptr) {
        cancel->setDefault(true);
        cancel->setFocus();
    }
    return wait;
}

void Common::disappearWait(QWidget* /*context*/) const {
    if (!waitShowing) {
        return;
    }
    waitShowing = false;
    if (QDialog* dialog = openWaitDialog()) {
        dialog->done(0);
    }
    openWaitDialog() = nullptr;
}

} // namespace vextrel
