/*
 * Builds and shows the application's dialogs. A call makes a body widget from small helpers, wraps
 * it with its buttons in a ScrollBarDialog or an alert, and shows it without waiting, so answers
 * arrive through callbacks tied to the dialog's `finished` signal. The wait screen is the part
 * with state that outlives a call: a flag, a guarded pointer to its dialog and its cancel action,
 * shared by all Common objects. showWait sets them and disappearWait clears them, so a wait screen
 * must be ended with disappearWait before another can open.
 */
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

#include <memory>

namespace vextrel {

const QString Common::appVersion = QStringLiteral("App version " VEXTREL_VERSION);
bool Common::waitShowing = false;

namespace {

const QString kCautionText =
    QString::fromUtf8(kDecryptionCaution.data(), static_cast<qsizetype>(kDecryptionCaution.size()));

const QString kCloseDuringRunText =
    QStringLiteral("A file run is still under way.\n"
                   "\n"
                   "Stop it and close the app? The run stops as with Cancel: the file being "
                   "written is removed, and the files already finished stay in the write "
                   "directory.");

const QString kResultReminder = QStringLiteral(
    "Always ensure you can decrypt what you encrypt before deleting any source material.");

// The open wait screen's dialog, so that closing the wait screen can never close another
// dialog that happens to be on top.
QPointer<QDialog>& openWaitDialog() {
    // A QPointer turns null by itself when the dialog is deleted, by whatever route, so no
    // dangling pointer is left here.
    static QPointer<QDialog> dialog;
    return dialog;
}

// What the open wait screen's "Cancel" does, for the button and for a stop asked for elsewhere
// (the window closed during the run); empty without one.
std::function<void()>& openWaitCancel() {
    static std::function<void()> cancel;
    return cancel;
}

QVBoxLayout* makeColumn(QWidget* body) {
    auto* column = new QVBoxLayout(body);
    // Margins and spacing are zeroed so that the gaps in a body are the ones its builder adds with
    // addSpacing.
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
    // A child widget does not paint a background of its own unless told to; without this the
    // Window colour set below would not show.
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
    // QDialog emits `finished` for accept, reject and done alike, so `onClosed` runs for OK and
    // for the other ways of closing. The signal is not emitted when a dialog is deleted while
    // still open, and `onClosed` does not run then.
    if (onClosed) {
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [onClosed = std::move(onClosed)](int) { onClosed(); });
    }
    dialog->show();
    return dialog;
}

// A notice that asks a yes-or-no question: two answers spread to the dialog's ends, Enter choosing
// the right-hand one. `onAnswer` learns whether the answer was yes; closing the dialog any other
// way answers no.
QDialog* askWithNotice(QWidget* body, QPushButton* left, QPushButton* right, bool leftIsYes,
                       const QString& name, const QString& accessibleName, QWidget* context,
                       std::function<void(bool yes)> onAnswer) {
    OverlayDialog* dialog =
        makeAlertDialog(body, {left, right}, ActionsLayout::SpreadToEnds, context);
    dialog->setObjectName(name);
    dialog->setAccessibleName(accessibleName);
    right->setDefault(true);
    // The result is 1 for yes and 0 for no, whichever side yes is on. In the launch notice
    // `leftIsYes` is false, so left gives 0 and right gives 1; in the close question it is true
    // and the two swap. Zero is also QDialog::Rejected, which is why a dialog closed in another
    // way counts as no.
    QObject::connect(left, &QPushButton::clicked, dialog,
                     [dialog, leftIsYes] { dialog->done(leftIsYes ? 1 : 0); });
    QObject::connect(right, &QPushButton::clicked, dialog,
                     [dialog, leftIsYes] { dialog->done(leftIsYes ? 0 : 1); });
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [onAnswer = std::move(onAnswer)](int result) {
                         // Calling an empty std::function throws, so a missing callback is
                         // skipped.
                         if (onAnswer) {
                             onAnswer(result == 1);
                         }
                     });
    dialog->show();
    return dialog;
}

} // namespace

// The texts are built once per object and stay constant. They need appVersion, a static of this
// file, so a Common must not be a global in another file, where it might be built first.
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
    // The keyboard starts on the answer that lets the user go on; Enter agrees.
    return askWithNotice(
        makeNoticeBody(launchText, QStringLiteral("launchText")),
        makeButton(QStringLiteral("No way, exit app"), Tone::Red, QStringLiteral("exitButton")),
        makeButton(QStringLiteral("OK, agreed"), Tone::Green, QStringLiteral("agreeButton")), false,
        QStringLiteral("launchNotice"), QStringLiteral("Launch notice"), context,
        std::move(onAnswer));
}

QString Common::modeOf(Direction direction) {
    // A string_view need not end in a zero, so its length goes along with the pointer.
    const std::string_view mode = tableModeOf(direction);
    return QString::fromLatin1(mode.data(), static_cast<qsizetype>(mode.size()));
}

QDialog* Common::messageUserResult(const QStringList& results, const QString& mode,
                                   QWidget* context) const {
    const bool encrypting = mode == modeOf(Direction::encrypt);
    // Sorting once here lets the two loops below fix the order: two failures and three successes
    // give two white bands, then three black ones. With no lines at all the report still opens,
    // without bands.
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
    // Until here the bands sit in a layout without a parent; adding it to the column makes `body`
    // their parent, which then also deletes them.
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
    understood->setDefault(true);
    QObject::connect(understood, &QPushButton::clicked, dialog, [dialog] { dialog->done(1); });
    if (onClosed) {
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [onClosed = std::move(onClosed)](int) { onClosed(); });
    }
    dialog->show();
    return dialog;
}

QDialog* Common::messageUserCloseDuringRun(QWidget* context,
                                           std::function<void(bool stop)> onAnswer) const {
    // Enter keeps the run: a stop is never a slip of the keyboard.
    return askWithNotice(
        makeNoticeBody(kCloseDuringRunText, QStringLiteral("closeText")),
        makeButton(QStringLiteral("Stop and close"), Tone::Red,
                   QStringLiteral("stopAndCloseButton")),
        makeButton(QStringLiteral("Keep running"), Tone::Blue, QStringLiteral("keepRunningButton")),
        true, QStringLiteral("closeDuringRun"), QStringLiteral("Close during a run"), context,
        std::move(onAnswer));
}

QLabel* Common::makeLogo() {
    // The qualification matters: inside the class the bare name means this member, which would
    // call itself without end.
    return vextrel::makeLogo();
}

WaitScreen* Common::showWait(QWidget* context, const QString& mode,
                             std::function<void()> onCancel) const {
    // A second request returns before anything is built: the open screen keeps its own cancel
    // action, the new `onCancel` is dropped, and the caller has to expect null.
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
        // The disabled "Cancelling..." is a status to read, not a control to overlook.
        cancel->setProperty("statusWhenDisabled", true);
        actions.append(cancel);
        // The flag sits behind a shared_ptr because this function object is copied before it is
        // called: the copies share one flag, where a plain captured bool would be separate in
        // each. The button is held by a QPointer because it may be gone by the time of the call.
        openWaitCancel() = [cancel = QPointer<QPushButton>(cancel), onCancel = std::move(onCancel),
                            cancelled = std::make_shared<bool>(false)] {
            // A press of the button and a call of cancelWait both end up here. The first sets the
            // flag before it calls `onCancel`, so a repeat does nothing, even one made from within
            // that call.
            if (*cancelled) {
                return;
            }
            *cancelled = true;
            if (cancel != nullptr) {
                cancel->setEnabled(false);
                cancel->setText(QStringLiteral("Cancelling..."));
                cancel->setAccessibleName(cancel->text());
            }
            onCancel();
        };
        QObject::connect(cancel, &QPushButton::clicked, cancel, [] {
            // A copy: the run may end, and the wait screen with it, while this one runs.
            const std::function<void()> cancelNow = openWaitCancel();
            if (cancelNow) {
                cancelNow();
            }
        });
    }
    OverlayDialog* dialog = makeAlertDialog(wait, actions, ActionsLayout::Centre, context);
    dialog->setObjectName(QStringLiteral("waitDialog"));
    dialog->setAccessibleName(QStringLiteral("Please wait"));
    openWaitDialog() = dialog;
    // Cancel is neither the default nor focused: the Enter that started the run, a second one
    // right after it or a key held down must not end the batch it started. Tab and the mouse
    // reach it.
    dialog->show();
    return wait;
}

void Common::cancelWait() const {
    // This is the same stored function that the button uses, so a press followed by this call
    // still cancels once.
    const std::function<void()> cancelNow = openWaitCancel();
    if (waitShowing && cancelNow) {
        cancelNow();
    }
}

void Common::disappearWait(QWidget* /*context*/) const {
    if (!waitShowing) {
        return;
    }
    // Cleared before the dialog is closed, because `done` emits `finished` at once, and a handler
    // that called back into here would otherwise repeat the closing.
    waitShowing = false;
    // The pointer is null if the dialog has already been deleted; then only the shared state is
    // left to reset.
    if (QDialog* dialog = openWaitDialog()) {
        dialog->done(0);
    }
    openWaitDialog() = nullptr;
    // showWait stores a cancel action only when it is given one, so it relies on this reset:
    // otherwise a later screen without a Cancel button would answer cancelWait with the action of
    // the run before. The reset also releases this copy of whatever `onCancel` captured.
    openWaitCancel() = nullptr;
}

} // namespace vextrel
