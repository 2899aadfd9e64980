#pragma once

#include <QObject>
#include <QPointer>

#include "app/CVMainWindow.h"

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

Q_SIGNALS:
    void mainWindowShown();

private:
    WindowManager() = default;
    QPointer<CVMainWindow> mainWindow_;
};

}  // namespace corvane
