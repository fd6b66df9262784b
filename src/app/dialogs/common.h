#pragma once

#include "vextrel/direction.h"

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QLabel;
class QWidget;

namespace vextrel {

class WaitScreen;

// Every message and dialog the application shows: the launch notice, the message and About
// dialogs, the result report of a file run, the decryption caution, the question when the
// window is closed during a file run, the logo, and the opening and closing of the wait screen.
// Each work screen owns one; all hold the same texts.
//
// `context` is any widget of the calling screen; the dialog opens over its window. Every dialog
// is modal and returns at once; the callbacks run when the user has answered or closed it. The
// returned dialog deletes itself once closed.
class Common {
public:
    static const QString appVersion;
    // Whether the wait screen is open, shared by every screen so that at most one is ever open.
    static bool waitShowing;

    // The mode text of a run's direction, as showWait and messageUserResult take it.
    static QString modeOf(Direction direction);

    const QString launchText;
    const QString aboutText;
    const QString openSourceText;

    Common();

    // Shows `text`; the exact text "about" shows the About text followed by the open-source
    // notice instead. Closed by "OK" or a click outside.
    QDialog* messageUser(const QString& text, QWidget* context,
                         std::function<void()> onClosed = {}) const;

    // The launch notice. Answers true for "OK, agreed", false for "No way, exit app"; nothing
    // else closes it.
    QDialog* messageUserLaunch(QWidget* context, std::function<void(bool agreed)> onAnswer) const;

    // The report of a file run: failure lines first, then successes (see sortResultLines). Any
    // mode but "enc" is shown as a decryption.
    QDialog* messageUserResult(const QStringList& results, const QString& mode,
                               QWidget* context) const;

    // The caution after a text decryption whose check value did not match. Closed only by
    // "Understood", which runs `onClosed`.
    QDialog* messageUserTextDecryptFail(QWidget* context, std::function<void()> onClosed) const;

    // The question when the window is closed during a file run: true for "Stop and close",
    // false for "Keep running" (the default); nothing else closes it.
    QDialog* messageUserCloseDuringRun(QWidget* context,
                                       std::function<void(bool stop)> onAnswer) const;

    static QLabel* makeLogo();

    // Opens the wait screen ("enc" or "dec") unless one is open already. Returns the screen it
    // opened, for showing the run's progress in it, or null when one was open already. With
    // `onCancel`, the screen has a "Cancel" button, reached by Tab or the mouse (the keyboard
    // starts on no button): a press calls `onCancel` once and the button then says
    // "Cancelling..." until the run ends.
    WaitScreen* showWait(QWidget* context, const QString& mode,
                         std::function<void()> onCancel = {}) const;
    // Does what a press of the open wait screen's "Cancel" does, if it has one.
    void cancelWait() const;
    // Closes the wait screen if one is open.
    void disappearWait(QWidget* context) const;
};

} // namespace vextrel
