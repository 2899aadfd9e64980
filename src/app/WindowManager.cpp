#include "app/WindowManager.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "account/AuthClient.h"
#include "app/CVMainWindow.h"
#include "app/MainWindowNotices.h"
#include "core/UserDefaults.h"
#include "design/ScreenFit.h"
#include "platform/Workspace.h"
#include "shell/RootView.h"

namespace corvane {

WindowManager& WindowManager::shared() {
    static auto* manager = new WindowManager;
    return *manager;
}

bool WindowManager::isMainWindowVisible() const { return mainWindow_ && mainWindow_->isVisible(); }

void WindowManager::orderOutMainWindow() {
    if (mainWindow_ && mainWindow_->isVisible()) mainWindow_->hide();
}

void WindowManager::postNotice(MainWindowNotices::Kind kind) {
    if (mainWindow_) mainWindow_->notices()->post(kind);
    else if (!pendingNotices_.contains(kind)) pendingNotices_.append(kind);
}

void WindowManager::showMainWindow() {
    if (!mainWindow_) {
        auto* window = new CVMainWindow(new RootView);
        window->notices()->watch(UserDefaults::standard(), AuthClient::shared());
        for (const auto kind : std::as_const(pendingNotices_)) window->notices()->post(kind);
        pendingNotices_.clear();
        // A stored frame is kept where it was, moved and shrunk as needed to
        // fit the screen it is on now; a new one is centred on the pointer's.
        QScreen* screen = nullptr;
        if (window->restoreFrame()) screen = QGuiApplication::screenAt(window->geometry().center());
        if (!screen) screen = screen_fit::screenForNewWindow();
        const QSize wanted = window->testAttribute(Qt::WA_Moved) ? window->size() : QSize(CVMainWindow::contentWidth, CVMainWindow::contentHeight);
        screen_fit::fitWindow(window, wanted, QSize(CVMainWindow::minimumContentWidth, CVMainWindow::minimumContentHeight), screen);
        mainWindow_ = window;
    }
    mainWindow_->show();
    if (mainWindow_->isMinimized()) mainWindow_->showNormal();
    mainWindow_->raise();
    mainWindow_->activateWindow();
    // Every demand comes from the user (a click, a launch, the hotkey): ask
    // the window manager as a direct request, which its focus-stealing
    // prevention lets through even when another window was used since.
    platform::Workspace::activate(quint32(mainWindow_->winId()));
    Q_EMIT mainWindowShown();
}

}  // namespace corvane
