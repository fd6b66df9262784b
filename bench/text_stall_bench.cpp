// The text screen with the largest text the engines take (15,750,000 bytes) and its ciphertext:
// each action a user takes on it, timed by a heartbeat on the interface thread. The figure per
// action is the longest gap between two beats, that is the longest time the window could not
// draw or answer; the goal is 200 ms for every action. The reference beside it is the longest
// gap of an idle event loop measured in the same run, which shows how busy the machine was.
// Peak memory is the process's high-water mark (VmHWM) after all actions.
#include "screens/home_screen.h"
#include "screens/text/ui_page_text_mode.h"
#include "shell/launcher.h"
#include "shell/my_app.h"
#include "shell/resources.h"
#include "widgets/long_text_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <random>

namespace vextrel {
namespace {

constexpr qint64 kGoalMilliseconds = 200;
// Ten minutes. An action whose condition never comes true ends here, and the run moves on to the
// next one.
constexpr qint64 kGiveUpMilliseconds = 600'000;

// Beats every 2 ms on the interface thread and keeps the longest gap since the last reset.
class Heartbeat : public QObject {
public:
    Heartbeat() {
        // Qt's default coarse timers may be off by a few percent. Millisecond accuracy is asked
        // for so that a gap reflects a held thread, not a loose timer.
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(2);
        // restart() returns the time since the previous beat and starts the next gap in one call.
        // Beats at 0, 2 and 150 ms give gaps of 2 and 148, so 148 is kept.
        connect(&timer_, &QTimer::timeout, this,
                [this] { longest_ = std::max(longest_, clock_.restart()); });
        clock_.start();
        timer_.start();
    }
    // The clock restarts along with the record, otherwise the first beat would charge the new
    // action with time that passed before it.
    void reset() {
        clock_.restart();
        longest_ = 0;
    }
    // Counts the gap still open as well: a stall with no beat after it yet would otherwise be
    // missing from the figure.
    qint64 longest() const { return std::max(longest_, clock_.elapsed()); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

// About 15,750,000 bytes of words and spaces in lines of varying length, the way a long
// document reads: some words longer than the line, some lines of thousands of characters.
QString largestText(bool oneLine) {
    // The seed is fixed and the standard defines this generator's sequence, so every run measures
    // the same text.
    std::mt19937 random(20);
    static const char* words[] = {"the",     "window",   "at",       "its",     "limits",
                                  "cipher",  "stream",   "password", "über",    "naïve",
                                  "message", "encrypt",  "decrypt",  "twenty",  "sixteen",
                                  "μέγεθος", "テキスト", "résumé",   "longest", "ok"};
    std::string text;
    text.reserve(kTextMaxPlainBytes);
    std::size_t lineLength = 0;
    while (true) {
        const std::string word = words[random() % std::size(words)];
        // The extra byte is for the separator. Stopping before a word that does not fit, rather
        // than cutting it, keeps a multi-byte character from being split.
        if (text.size() + word.size() + 1 > kTextMaxPlainBytes) {
            break;
        }
        text += word;
        lineLength += word.size();
        // The limit is drawn anew after each word, from 40 to 4039 bytes of words, separators not
        // counted: a break is possible from 41 bytes and certain from 4040. With oneLine set
        // nothing is drawn here, so the two shapes also differ in their sequence of words.
        if (!oneLine && lineLength > 40 + random() % 4000) {
            text += '\n';
            lineLength = 0;
        } else {
            text += ' ';
        }
    }
    // Fills the few bytes the last word did not fit into. The padding is ASCII, so the text has
    // exactly the largest size and is still valid UTF-8.
    text.resize(kTextMaxPlainBytes, 'x');
    return QString::fromStdString(text);
}

// Reads the Linux process status; where that file or its VmHWM line is absent, the answer is
// "unknown".
std::string peakMemory() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return "unknown";
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            // Skips the six characters of "VmHWM:" and collapses the padding, so a tab, spaces and
            // "123456 kB" become "123456 kB".
            return line.mid(6).simplified().toStdString();
        }
    }
    return "unknown";
}

// Drives the real window through its buttons, with two strings in place of the system clipboard:
// paste reads clipboard_, copy fills copied_. The work and the heartbeat share the interface
// thread, so whatever holds that thread shows up as a gap.
class StallBench {
public:
    StallBench() {
        launchNoticeShown = true;
        TextScreenOptions options;
        // Both seams capture this, so the bench has to stay in place for as long as the window can
        // call them.
        options.seams.readClipboardText = [this] { return std::optional<QString>(clipboard_); };
        options.seams.writeClipboardText = [this](const QString& text, bool /*sensitive*/) {
            copied_ = text;
        };
        // The options are captured by value because they are local to this constructor, while the
        // window keeps a factory for the screen.
        window_ = std::make_unique<MyApp>([options] { return new UIPageTextMode(options); },
                                          makeWorkScreenSwitches());
        window_->resize(600, 600);
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_.get())) {
            std::fprintf(stderr, "the window was never shown\n");
        }
        // Both fields get the same password once. No later action changes it, so the ciphertext of
        // a round decrypts in that same round.
        screen()
            ->findChild<QLineEdit*>(QStringLiteral("passwordField"))
            ->setText(QStringLiteral("correct horse battery"));
        screen()
            ->findChild<QLineEdit*>(QStringLiteral("passwordCheckField"))
            ->setText(QStringLiteral("correct horse battery"));
    }

    UIPageTextMode* screen() const {
        return qobject_cast<UIPageTextMode*>(window_->currentScreen());
    }
    // Widgets are found by object name, here and in press(). A name changed in the screen has to
    // change here too, since findChild gives null for an unknown one.
    LongTextView* view(const char* name) const {
        return screen()->findChild<LongTextView*>(QString::fromLatin1(name));
    }
    // click() runs directly connected handlers before it returns, so their time on this thread
    // counts towards the stall.
    void press(const char* name) const {
        screen()->findChild<QPushButton*>(QString::fromLatin1(name))->click();
    }

    // Runs `act` from the event loop and keeps the loop going until `done` holds; returns the
    // longest gap between two beats meanwhile.
    qint64 measure(const std::function<void()>& act, const std::function<bool()>& done) {
        // Work left over from the previous action is drained before the reset, so that it is not
        // charged to this one.
        settle();
        heartbeat_.reset();
        QTimer::singleShot(0, act);
        QElapsedTimer clock;
        clock.start();
        // Gives the act its turn before done is first asked. Some conditions already hold
        // beforehand, such as a laid-out output or a plain true, and the loop below would then not
        // run at all.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        while (!done() && clock.elapsed() < kGiveUpMilliseconds) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        // Repaints and other events the action queued still belong to its figure, so they are
        // handled before it is read.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return heartbeat_.longest();
    }

    // Scrolls a view from top to bottom a page at a time, drawing each page.
    qint64 scrollThrough(LongTextView* target) {
        return measure(
            [target] {
                QScrollBar* bar = target->verticalScrollBar();
                bar->setValue(0);
                // A thousand pages spread over the whole range, as a dragged thumb gives them.
                const int steps = 1000;
                for (int i = 0; i <= steps; ++i) {
                    // Widened to 64 bits because a range of 3,000,000 times 1000 overflows an int.
                    // A maximum of 5000 gives 1250 at step 250, and the last step lands exactly on
                    // the end. The maximum is read again at each step, in case the range changes
                    // on the way.
                    bar->setValue(
                        static_cast<int>(static_cast<qint64>(bar->maximum()) * i / steps));
                    // repaint() draws at once, where update() could merge several pages into one
                    // draw. Handling events after it lets the heartbeat beat between pages, so the
                    // figure is the slowest page, not the whole scroll.
                    target->viewport()->repaint();
                    QCoreApplication::processEvents();
                }
            },
            [] { return true; });
    }

    void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    // A stall of exactly 200 ms meets the goal, 201 misses it. Each line is flushed so that a long
    // run shows its progress even when redirected.
    void report(const char* action, qint64 stall) {
        std::printf("%-44s %6lld ms  (goal %lld ms: %s)\n", action, static_cast<long long>(stall),
                    static_cast<long long>(kGoalMilliseconds),
                    stall <= kGoalMilliseconds ? "met" : "MISSED");
        std::fflush(stdout);
    }

    // The actions build on each other: the ciphertext one encryption leaves is copied, then pasted
    // back as the input of the decryption, and both fields are cleared before the next round.
    int runAll() {
        report("idle event loop (reference)",
               measure([] {},
                       [] {
                           // The condition itself turns the event loop for half a second, so the
                           // beats go on with no work between them.
                           QElapsedTimer idle;
                           idle.start();
                           while (idle.elapsed() < 500) {
                               QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
                           }
                           return true;
                       }));
        for (const bool oneLine : {false, true}) {
            const char* shape = oneLine ? "one line" : "lines";
            std::printf("-- plain text of 15,750,000 bytes in %s\n", shape);
            // Set outside measure(), so building the text is not part of the paste.
            clipboard_ = largestText(oneLine);
            LongTextView* output = view("outputField");
            report("paste into the input",
                   measure([this] { press("pasteButton"); },
                           [this] { return screen()->inputField().size() == clipboard_.size(); }));
            // The output is empty when this starts, so requiring text in it keeps an empty view
            // from passing for a finished one.
            report("encrypt (until the output is laid out)",
                   measure([this] { press("encryptButton"); },
                           [this, output] {
                               return !screen()->isBusy() && !output->isEmpty() &&
                                      output->isLaidOut();
                           }));
            // Kept in its own string because the output is cleared before the decryption needs it.
            const QString ciphertext = screen()->outputField();
            report("scroll the ciphertext top to bottom", scrollThrough(output));
            report("hieroglyphs on", measure([this] { press("hieroglyphsButton"); },
                                             [output] { return output->isLaidOut(); }));
            report("scroll the hieroglyphs top to bottom", scrollThrough(output));
            report("hieroglyphs off", measure([this] { press("hieroglyphsButton"); },
                                              [output] { return output->isLaidOut(); }));
            report("copy",
                   measure([this] { press("copyButton"); },
                           [this, &ciphertext] { return copied_.size() == ciphertext.size(); }));
            // Both calls run in one event, so the time they hold the thread counts as a single
            // gap.
            report("select all and copy in the output", measure(
                                                            [output] {
                                                                output->selectAll();
                                                                output->copy();
                                                            },
                                                            [] { return true; }));
            report("clear input", measure([this] { press("clearInputButton"); },
                                          [this] { return screen()->inputField().isEmpty(); }));
            // Also prepares the decryption below, whose condition would otherwise find the old
            // ciphertext in the output.
            report("clear output", measure([this] { press("clearOutputButton"); },
                                           [this] { return screen()->outputField().isEmpty(); }));
            clipboard_ = ciphertext;
            report("paste the ciphertext into the input",
                   measure([this] { press("pasteButton"); },
                           [this, &ciphertext] {
                               return screen()->inputField().size() == ciphertext.size();
                           }));
            LongTextView* input = view("largeInputView");
            report("scroll the ciphertext input top to bottom", scrollThrough(input));
            report("decrypt (until the output is laid out)",
                   measure([this] { press("decryptButton"); },
                           [this, output] {
                               return !screen()->isBusy() && !output->isEmpty() &&
                                      output->isLaidOut();
                           }));
            report("scroll the plain text top to bottom", scrollThrough(output));
            report("clear input", measure([this] { press("clearInputButton"); },
                                          [this] { return screen()->inputField().isEmpty(); }));
            report("clear output", measure([this] { press("clearOutputButton"); },
                                           [this] { return screen()->outputField().isEmpty(); }));
        }
        std::printf("peak memory (VmHWM) %s\n", peakMemory().c_str());
        // The exit code does not depend on the figures; a missed goal shows only in the printed
        // lines.
        return 0;
    }

private:
    Heartbeat heartbeat_;
    QString clipboard_;
    QString copied_;
    // Declared last and so destroyed first, while the strings its clipboard seams use still exist.
    std::unique_ptr<MyApp> window_;
};

} // namespace
} // namespace vextrel

int main(int argc, char** argv) {
    // Lets the bench run without a display, yet keeps a platform the caller has chosen. It has to
    // come before QApplication, which reads the variable when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    vextrel::initResources();
    vextrel::MyApp::applyApplicationSettings(app);
    // Declared after the application, so its window is destroyed before it, as Qt widgets require.
    vextrel::StallBench bench;
    return bench.runAll();
}
