#include "app/WindowManager.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "app/CVMainWindow.h"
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

void WindowManager::showMainWindow() {
    if (!mainWindow_) {
        auto* window = new CVMainWindow(new RootView);
        if (!window->restoreFrame()) {
            QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
            if (!screen) screen = QGuiApplication::primaryScreen();
            if (screen) {
                QRect frame = window->frameGeometry();
                frame.moveCenter(screen->availableGeometry().center());
                window->move(frame.topLeft());
            }
        }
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
