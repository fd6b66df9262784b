/*
 * Hosts one work screen in a layout whose item 0 is the current screen, and sets up the
 * application's look. Screens reach their root by walking up their parent widgets, which is how
 * they replace themselves, find the clipboard watch or learn that the session is ending. Closing
 * is passed down to the current screen, whose answer decides for the window.
 */
#include "shell/my_app.h"

#include "dialogs/dialog_parts.h"
#include "shell/clipboard_expiry.h"
#include "shell/resources.h"
#include "widgets/enter_presses_focus.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QLocale>
#include <QVBoxLayout>

namespace vextrel {

MyApp::MyApp(const ScreenFactory& homeScreen, QWidget* parent)
    : QWidget(parent), clipboardExpiry_(new ClipboardExpiry(this)) {
    setObjectName(QStringLiteral("myApp"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The layout must be installed by now, because showScreen reads and fills it.
    showScreen(homeScreen());
}

void MyApp::applyApplicationSettings(QApplication& app) {
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication::setWindowIcon(QIcon(QString::fromLatin1(kAppIconPath)));
    if (registerUiFont()) {
        QApplication::setFont(uiFont(QApplication::font()));
    }
    applyTheme(app);
    installEnterPressesFocus(app);
}

QWidget* MyApp::currentScreen() const {
    QLayoutItem* item = layout()->itemAt(0);
    return item != nullptr ? item->widget() : nullptr;
}

void MyApp::showScreen(QWidget* screen) {
    QWidget* old = currentScreen();
    if (old == screen) {
        return;
    }
    if (old != nullptr) {
        // Leaving the layout at once frees item 0 for the new screen; the old widget remains a
        // child, hidden, until its deferred deletion.
        layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    layout()->addWidget(screen);
    screen->show();
    // The keyboard follows the new screen: to where it put it, else to its first control.
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr || !screen->isAncestorOf(focused)) {
        focusFirstControl();
    }
}

void MyApp::focusFirstControl() {
    QWidget* screen = currentScreen();
    if (screen == nullptr || !isVisible()) {
        return;
    }
    // The focus chain is a ring that can run through widgets outside this screen, hence the
    // ancestor test; coming back to the screen itself ends the search with the focus unchanged.
    for (QWidget* w = screen->nextInFocusChain(); w != screen; w = w->nextInFocusChain()) {
        if (screen->isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) != 0) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

const MyApp* MyApp::rootOf(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (const auto* root = qobject_cast<const MyApp*>(w)) {
            return root;
        }
    }
    return nullptr;
}

ClipboardExpiry* MyApp::clipboardExpiry(const QWidget* widget) {
    const MyApp* root = rootOf(widget);
    return root != nullptr ? root->clipboardExpiry_ : nullptr;
}

void MyApp::endSession() {
    // Set before close(), which delivers the close event synchronously, so the screen can already
    // read the flag while it decides.
    endingSession_ = true;
    close();
}

bool MyApp::endingSession(const QWidget* widget) {
    const MyApp* root = rootOf(widget);
    return root != nullptr && root->endingSession_;
}

void MyApp::closeEvent(QCloseEvent* event) {
    if (QWidget* screen = currentScreen()) {
        // A separate event carries the screen's answer. It starts out accepted, so a screen that
        // does not ignore it lets the window close.
        QCloseEvent toScreen;
        QCoreApplication::sendEvent(screen, &toScreen);
        if (!toScreen.isAccepted()) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

bool MyApp::replaceScreen(QWidget* current, QWidget* next) {
    for (QWidget* w = current; w != nullptr; w = w->parentWidget()) {
        if (auto* root = qobject_cast<MyApp*>(w)) {
            root->showScreen(next);
            return true;
        }
    }
    // No root took ownership, so the unused screen is deleted here; the caller must not use it
    // after false.
    delete next;
    return false;
}

} // namespace vextrel
