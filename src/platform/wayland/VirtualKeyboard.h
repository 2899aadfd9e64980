#pragma once

#include <QtGlobal>

#include <vector>

struct wl_interface;

namespace corvane::platform::wayland {

// The wire description of zwp_virtual_keyboard_manager_v1 (and of the
// keyboard it makes). No Debian 12 package ships its protocol file, so the
// two small interfaces are written out by hand in VirtualKeyboard.cpp.
const wl_interface& virtualKeyboardManagerInterface();

// Key input that reaches native Wayland windows: a virtual keyboard with the
// user's keymap where the compositor offers one (sway and other wlroots
// desktops), else KWin's fake input (offered only to a program whose
// installed desktop file asks for it). Keys are given as X keysyms and sent
// as the keys that carry them in the keymap's first layout.
class WaylandKeys {
public:
    // True when the session is Wayland and one of the two is offered.
    static bool isAvailable();

    // Modifiers down, the key down and up, modifiers up (in reverse order).
    // False, and nothing is sent, when a keysym has no key.
    static bool sendChord(const std::vector<quint32>& modifierKeysyms, quint32 keysym);
    static bool press(quint32 keysym);
    static bool release(quint32 keysym);

    // The evdev key code that carries `keysym` at the first level of the
    // keymap's first layout, 0 when none does.
    static quint32 keycode(quint32 keysym);
};

}  // namespace corvane::platform::wayland
