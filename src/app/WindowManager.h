#pragma once

#include <QObject>
#include <QPointer>

#include "app/CVMainWindow.h"
#include "app/MainWindowNotices.h"

namespace corvane {

// Owns the one main window: made on first demand, kept for the rest of the run
// and brought to the front on every later demand.
class WindowManager : public QObject {
    Q_OBJECT
public:
    static WindowManager& shared();

    void showMainWindow();

    // The main window, or nullptr before the first showMainWindow.
    CVMainWindow* mainWindow() const { return mainWindow_; }
    bool isMainWindowVisible() const;
    // Hides the window without forgetting it (capture from our own window).
    void orderOutMainWindow();
    // Shows a notice in the main window, now or when it is first made.
    void postNotice(MainWindowNotices::Kind kind);

Q_SIGNALS:
    void mainWindowShown();

private:
    WindowManager() = default;
    QPointer<CVMainWindow> mainWindow_;
    QList<MainWindowNotices::Kind> pendingNotices_;
};

}  // namespace corvane
