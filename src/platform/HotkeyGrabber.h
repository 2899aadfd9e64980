#pragma once

#include <QAbstractNativeEventFilter>
#include <QtGlobal>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <xcb/xcb.h>

namespace corvane::platform {

// System-wide key combinations as passive grabs on the root window, with the
// answers the hot-key calls of the original design give: status 0 on success,
// -9878 when the combination is already taken, -9874 for an event that is not
// ours. Presses reach the installed handler on the GUI thread.
class HotkeyGrabber : public QAbstractNativeEventFilter {
public:
    static constexpr int noErr = 0;
    static constexpr int paramErr = -50;
    static constexpr int eventNotHandledErr = -9874;
    static constexpr int hotKeyExistsErr = -9878;

    struct HotKeyId {
        quint32 signature = 0;
        quint32 id = 0;
    };
    using HotKeyRef = quint64;  // 0 = none
    using EventHandler = std::function<int(HotKeyId)>;

    static HotkeyGrabber& instance();

    // Installs the process-wide press handler. Fails with paramErr without an
    // X11 connection.
    int installEventHandler(EventHandler handler, quint64* outRef);

    // Grabs the combination (virtual key code + modifier mask of KeyTable) for
    // every state of the lock keys. Any refused grab undoes the others.
    int registerHotKey(quint32 keyCode, quint32 modifierMask, HotKeyId id, HotKeyRef* outRef);
    int unregisterHotKey(HotKeyRef ref);

    // Server time of the last hot-key press (for activating windows past
    // focus-stealing prevention); 0 before the first.
    quint32 lastPressTime() const { return lastPressTime_; }
    // X keycodes and modifier mask of the last press, so synthetic keys can
    // wait until the user has let go of them.
    std::vector<xcb_keycode_t> lastPressKeys() const { return lastPressKeys_; }

    // Tests: the next installEventHandler call fails with `status`.
    void failNextInstallForTesting(int status) { failNextInstall_ = status; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    HotkeyGrabber() = default;

    struct Grab {
        quint32 keyCode;
        quint32 modifierMask;
        HotKeyId id;
        xcb_keycode_t xKeycode = 0;
        quint16 xModifiers = 0;
    };

    int grab(Grab& grab);
    void ungrab(const Grab& grab);
    std::vector<quint16> lockVariants() const;
    void regrabAll();
    void dispatch(const Grab& grab);

    EventHandler handler_;
    bool filterInstalled_ = false;
    int failNextInstall_ = 0;
    HotKeyRef nextRef_ = 1;
    std::map<HotKeyRef, Grab> grabs_;
    std::vector<xcb_keycode_t> down_;
    struct {
        xcb_keycode_t keycode = 0;
        quint32 time = 0;
    } lastRelease_;
    quint32 lastPressTime_ = 0;
    std::vector<xcb_keycode_t> lastPressKeys_;
};

}  // namespace corvane::platform
