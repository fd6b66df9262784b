#pragma once

// What the suites of both work screens share: a probe between a screen and its engine, and a
// window showing one work screen, opened and torn down the same way for both.

#include "app_test_support.h"
#include "screens/engine_run.h"
#include "screens/home_screen.h"
#include "shell/launcher.h"
#include "shell/my_app.h"

#include <QSemaphore>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vextrel::test {

// Stands between a screen and its engine: records what each run was given (a Call, taken on
// the worker) and can hold a run until the test lets it go.
template <typename Call>
struct EngineProbe {
    std::mutex mutex;
    std::vector<Call> calls;
    std::atomic<bool> hold = false;
    QSemaphore gate;

    // On the worker, at the start of a run.
    void record(Call call) {
        {
            const std::lock_guard lock(mutex);
            calls.push_back(std::move(call));
        }
        if (hold) {
            gate.acquire();
        }
    }
    std::size_t callCount() {
        const std::lock_guard lock(mutex);
        return calls.size();
    }
    Call call(std::size_t i) {
        const std::lock_guard lock(mutex);
        return calls.at(i);
    }
    // Lets every held run go and holds no more.
    void releaseAll() {
        hold = false;
        gate.release(100);
    }
};

// A 600 by 600 window on a work screen that makeScreen() builds, with the launch notice taken
// as shown.
template <typename Screen, typename Probe>
class WorkScreenTest : public testing::Test {
protected:
    virtual Screen* makeScreen() = 0;

    void SetUp() override {
        Common::waitShowing = false;
        launchNoticeShown = true;
        openWindow();
    }

    void TearDown() override {
        // A held worker must never outlive the test: the thread pool waits for it at exit.
        probe_->releaseAll();
        window_.reset();
        engineThreadPool()->waitForDone();
        settle();
        Common::waitShowing = false;
        launchNoticeShown = false;
    }

    void openWindow() {
        window_ =
            std::make_unique<MyApp>([this] { return makeScreen(); }, makeWorkScreenSwitches());
        window_->resize(600, 600);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    Screen* screen() const { return qobject_cast<Screen*>(window_->currentScreen()); }
    OverlayDialog* topDialog() const { return OverlayDialog::topOverlay(window_.get()); }

    template <typename T>
    T* find(const char* name) const {
        return window_->currentScreen()->findChild<T*>(QString::fromLatin1(name));
    }
    QPushButton* button(const char* name) const { return find<QPushButton>(name); }

    QString shownMessage() const { return test::shownMessage(window_.get()); }
    QString topDialogName() const { return test::topDialogName(window_.get()); }
    void closeTopDialog() const { test::closeTopDialog(window_.get()); }
    void waitForIdle() const { test::waitForIdle(screen()); }

    // Nothing visible with a name is cut off by the window or squeezed below what it needs.
    void expectEveryNamedWidgetFits() const {
        const QRect window = window_->rect();
        for (QWidget* widget : window_->currentScreen()->findChildren<QWidget*>()) {
            if (!widget->isVisible() || widget->objectName().isEmpty()) {
                continue;
            }
            const QRect placed(widget->mapTo(window_.get(), QPoint()), widget->size());
            EXPECT_TRUE(window.contains(placed)) << widget->objectName().toStdString();
            EXPECT_GE(widget->width(), widget->minimumSizeHint().width())
                << widget->objectName().toStdString();
            EXPECT_GE(widget->height(), widget->minimumSizeHint().height())
                << widget->objectName().toStdString();
        }
    }

    // Whatever Tab can reach has a name for screen readers.
    void expectEveryFocusableWidgetIsNamed() const {
        for (QWidget* widget : window_->currentScreen()->findChildren<QWidget*>()) {
            if (widget->focusPolicy() & Qt::TabFocus) {
                EXPECT_FALSE(widget->accessibleName().isEmpty())
                    << widget->objectName().toStdString();
            }
        }
    }

    // Presses a run button and waits for its result.
    void run(const char* name) const {
        click(button(name));
        waitForIdle();
    }

    std::shared_ptr<Probe> probe_ = std::make_shared<Probe>();
    std::vector<int> exits_;
    std::unique_ptr<MyApp> window_;
};

} // namespace vextrel::test
