#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "capture/HotkeyBinding.h"
#include "capture/HotkeyService.h"
#include "core/Log.h"

namespace corvane {

class CaptureCoordinator;
class DesktopHotkey;
class FocusWarmUp;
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
    // A press of the main shortcut that the desktop holds (a Wayland
    // session), handed over by quillory-capture.
    void desktopShortcutPressed();
    // The main hotkey on a Wayland session; nullptr on X11.
    DesktopHotkey* desktopHotkey() { return desktopHotkey_.get(); }
    // False after the saved main shortcut was refused (another program holds
    // it), until a registration succeeds. Setting it aside does not count.
    bool isMainHotkeyActive() const { return mainHotkeyActive_; }

    // Whether a tray host shows the app's icon; by default the desktop is asked.
    void setTrayAvailability(std::function<bool()> available) { trayAvailable_ = std::move(available); }
    // Whether the desktop shows the tray icon (a tray host or a
    // StatusNotifierItem host runs).
    bool isTrayAvailable() const;

    HotkeyService& hotkey() { return hotkey_; }
    CaptureCoordinator& coordinator() { return *coordinator_; }
    const std::map<QString, std::unique_ptr<HotkeyService>>& transformHotkeys() const { return transformHotkeys_; }

private:
    void decideMainWindow();
    // Shows why a sign-in link was not used where the user is: the sign-in
    // screen's error line when signed out, else over the main window.
    void showLinkRefusal(const QString& text);
    // Asks before a link that answers no sign-in started here is used.
    QCoro::Task<bool> confirmUnrequestedLink(std::optional<QString> email);
    void setMainHotkeyActive(bool active);
    // Says once, at launch, which configured address is unusable.
    void reportAddressProblems();

    Log log_{"app"};
    HotkeyService hotkey_;
    std::unique_ptr<OverlayWindowController> overlay_;
    std::unique_ptr<TipWindowController> tip_;
    std::unique_ptr<CaptureCoordinator> coordinator_;
    std::unique_ptr<FocusWarmUp> warmUp_;
    std::map<QString, std::unique_ptr<HotkeyService>> transformHotkeys_;
    bool mainHotkeyActive_ = true;
    std::unique_ptr<DesktopHotkey> desktopHotkey_;
    // Gives what the panel's work freed back to the system once it has closed.
    QTimer heapRelease_;
    std::function<bool()> trayAvailable_;
};

}  // namespace corvane
