#pragma once

#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>

#include "capture/HotkeyBinding.h"
#include "capture/HotkeyService.h"
#include "core/Log.h"

namespace corvane {

class CaptureCoordinator;
class OverlayWindowController;
class TipWindowController;

// Owns the long-lived services of the capture core (the main hotkey, one
// hotkey per transform that has a shortcut, the capture coordinator with its
// overlay and tip windows), runs the launch sequence, answers re-open and
// quit, and takes the sign-in links that a later launch hands over.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // The running app's delegate, or nullptr.
    static AppDelegate* shared();

    AppDelegate();
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    // Releases every hotkey.
    void applicationWillTerminate();
    // Re-open: a later launch without a link.
    void applicationShouldHandleReopen(bool hasVisibleWindows);
    // A later launch with an argument, which should be a sign-in link.
    void handleGetURLEvent(const QString& directObject);

    void registerMainHotkey();
    void registerTransformHotkeys();
    // No text on success, else the message for the user. The caller stores the binding.
    std::optional<QString> rebindHotkey(const HotkeyBinding& binding);
    void mainHotkeyHandler();

    HotkeyService& hotkey() { return hotkey_; }
    CaptureCoordinator& coordinator() { return *coordinator_; }
    const std::map<QString, std::unique_ptr<HotkeyService>>& transformHotkeys() const { return transformHotkeys_; }

private:
    void decideMainWindow();
    // Says once, at launch, which configured address is unusable.
    void reportAddressProblems();

    Log log_{"app"};
    HotkeyService hotkey_;
    std::unique_ptr<OverlayWindowController> overlay_;
    std::unique_ptr<TipWindowController> tip_;
    std::unique_ptr<CaptureCoordinator> coordinator_;
    std::map<QString, std::unique_ptr<HotkeyService>> transformHotkeys_;
};

}  // namespace corvane
