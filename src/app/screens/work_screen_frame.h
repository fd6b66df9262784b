#pragma once

#include "dialogs/common.h"
#include "screens/engine_run.h"
#include "vextrel/direction.h"
#include "wait/progress_relay.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <utility>

class QPushButton;
class QVBoxLayout;
class QWidget;

namespace vextrel {

class PasswordRows;
class ScreenTitleBar;

// The frame both work screens are built in, top to bottom: the title bar with the decrypt and
// encrypt buttons, the body with the screen's own bands, and at the foot of the body the
// password rows above a band of evenly spaced buttons. It also keeps the screen's run gate, so
// both screens check, start and finish a run the same way.
class WorkScreenFrame {
public:
    // Lays the frame out in `screen`; a press of a run button calls `onRun`. A run stopped
    // because the window closes ends the process through `exitProcess`.
    WorkScreenFrame(QWidget* screen, Common& common, const QString& decryptLabel,
                    const QString& encryptLabel, int bodyTopMargin,
                    const std::function<void(Direction)>& onRun,
                    std::function<void(int status)> exitProcess);

    ScreenTitleBar* titleBar() const { return titleBar_; }
    PasswordRows* passwordRows() const { return passwordRows_; }

    // The screen's own bands, in order from the top; a band with a stretch takes the height
    // the others leave.
    void addBand(QWidget* band, int stretch = 0);
    // The foot of the body: the password rows, then `buttons` with equal free space before,
    // between and after them.
    void addFoot(const QList<QPushButton*>& buttons);
    // Tab goes top to bottom, left to right, as the screen reads: the run buttons, `middle`
    // (the screen's own controls), the password rows with their eyes, the foot's buttons.
    void setTabChain(const QList<QWidget*>& middle) const;

    bool isBusy() const { return isBusy_; }

    // The checks before a run, in their order: a press during a run does nothing; a
    // `missingInput` message (empty when the input is there) is shown and stops the run; then
    // the password rule, for an encryption with its check field. True when the run may start,
    // with the trimmed password in `password` (the caller wipes it).
    bool admit(Direction direction, const QString& missingInput, std::string& password);

    // Starts `work` in the background worker, then in the same turn marks the screen busy and
    // opens the wait screen with the run's progress, so a second press finds the screen busy.
    // `finish` gets the result once the screen is idle again and the wait screen is gone;
    // a screen dropped meanwhile gets nothing. With `onCancel` the wait screen offers a
    // "Cancel" button that calls it; the run still ends through `finish`.
    template <typename Result>
    void start(Direction direction, const std::shared_ptr<ProgressRelay>& relay,
               std::function<Result()> work, Result failure,
               std::function<void(const Result&)> finish, std::function<void()> onCancel = {}) {
        startEngineRun<Result>(screen_, std::move(work), std::move(failure),
                               [this, finish = std::move(finish)](const Result& result) {
                                   endRun();
                                   if (closing_) {
                                       exitProcess_(0);
                                       return;
                                   }
                                   finish(result);
                               });
        isBusy_ = true;
        cancellable_ = static_cast<bool>(onCancel);
        relay->showIn(common_.showWait(screen_, Common::modeOf(direction), std::move(onCancel)));
    }

    // Whether the window may close now. It may when no run is under way, and during a run
    // without "Cancel" (a text run writes nothing and simply ends with the program). During a
    // file run it may not: the user is asked whether to stop the run and close, and when the
    // session ends (nobody there to answer) the run is stopped at once. A stop is that of
    // "Cancel"; once the run has ended the process ends, without a report.
    bool mayClose(bool endingSession);

private:
    void endRun();
    void stopAndClose();

    QWidget* screen_;
    Common& common_;
    ScreenTitleBar* titleBar_;
    PasswordRows* passwordRows_;
    QVBoxLayout* body_;
    QList<QPushButton*> footButtons_;
    std::function<void(int status)> exitProcess_;
    bool isBusy_ = false;
    bool cancellable_ = false;
    // The run is being stopped so that the window can close.
    bool closing_ = false;
    QPointer<QDialog> closeQuestion_;
};

} // namespace vextrel
