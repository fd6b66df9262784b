#pragma once

#include "dialogs/common.h"
#include "screens/engine_run.h"
#include "vextrel/direction.h"
#include "wait/progress_relay.h"

#include <QList>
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
    // Lays the frame out in `screen`; a press of a run button calls `onRun`.
    WorkScreenFrame(QWidget* screen, Common& common, const QString& decryptLabel,
                    const QString& encryptLabel, int bodyTopMargin,
                    const std::function<void(Direction)>& onRun);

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
                                   finish(result);
                               });
        isBusy_ = true;
        relay->showIn(common_.showWait(screen_, Common::modeOf(direction), std::move(onCancel)));
    }

private:
    void endRun();

    QWidget* screen_;
    Common& common_;
    ScreenTitleBar* titleBar_;
    PasswordRows* passwordRows_;
    QVBoxLayout* body_;
    QList<QPushButton*> footButtons_;
    bool isBusy_ = false;
};

} // namespace vextrel
