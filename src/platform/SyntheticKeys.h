#pragma once

#include <QCoroTask>
#include <QtGlobal>

#include <optional>
#include <vector>

#include <xcb/xcb.h>

#include "platform/Workspace.h"

namespace corvane::platform {

// Fake key input through the XTest extension, with keycodes from the live
// keyboard map.
class SyntheticKeys {
public:
    // True when the X server offers XTest.
    static bool isAvailable();

    // Whether keys sent now reach `front`, the application in front. On X11
    // they do. On a Wayland session they do where the compositor takes keys
    // from us (a virtual keyboard, KWin's fake input); else only XTest is
    // left, which reaches XWayland's windows alone: an application in front
    // without an X window (a native Wayland one), or none known, is out of
    // reach.
    static bool reach(const std::optional<ApplicationInfo>& front);

    // Presses the modifiers, presses and releases the key, releases the
    // modifiers (in reverse order). A key no group of the layout carries goes
    // out on a spare key bound to it for the moment. False, and nothing is
    // sent, when a keysym has no key and no key is spare.
    static bool sendChord(const std::vector<quint32>& modifierKeysyms, quint32 keysym);
    static bool press(quint32 keysym);
    static bool release(quint32 keysym);

    // True while any of `keycodes` is held down.
    static bool anyDown(const std::vector<xcb_keycode_t>& keycodes);

    // Waits (suspending, never blocking) until the user has let go of the keys
    // of the last hot-key press and of every Shift, Control, Alt and Super key,
    // at most `timeoutSeconds`. While a hot-key grab is active every key goes to
    // us, and a held modifier would change our chord, so synthetic keys wait
    // for this first. It never sends releases for the user's keys. Returns
    // false when the keys were still down at the deadline.
    // On a Wayland session the keys typed into a native window never reach
    // XWayland, so they read as up; where the desktop reports its shortcut's
    // key going up (Plasma), the wait also lasts while that key is held.
    static QCoro::Task<bool> waitForUserKeysUp(double timeoutSeconds = 2.0);
    static std::vector<xcb_keycode_t> userKeys();
    // Whether the desktop's shortcut key is held, as the desktop reports it.
    static void setDesktopShortcutHeld(bool held);

private:
    static bool fake(quint8 type, xcb_keycode_t keycode);
};

}  // namespace corvane::platform
