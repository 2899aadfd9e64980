#pragma once

#include <QObject>
#include <QString>

#include "core/Log.h"

namespace corvane {

// Owns the long-lived services of the capture core, runs the launch sequence,
// answers re-open and quit, and takes the sign-in links that a later launch
// hands over.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // The running app's delegate, or nullptr.
    static AppDelegate* shared();

    AppDelegate();
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    // Re-open: a later launch without a link.
    void applicationShouldHandleReopen(bool hasVisibleWindows);
    // A later launch with an argument, which should be a sign-in link.
    void handleGetURLEvent(const QString& directObject);

    void registerMainHotkey();
    void registerTransformHotkeys();
    void mainHotkeyHandler();

private:
    Log log_{"app"};
};

}  // namespace corvane
