#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

#include <xcb/xcb.h>

namespace corvane::platform {

// The live keyboard map of the X server: keycodes of keysyms and the
// modifier map. Refreshed when the layout changes (isLayoutChange).
class KeyboardMap {
public:
    // Keycodes that produce `keysym` in any group of the layout (first found
    // first); empty when none.
    static std::vector<xcb_keycode_t> keycodes(quint32 keysym);
    static xcb_keycode_t keycode(quint32 keysym);
    // A keysym that no group of the layout carries (a Latin letter under a
    // Cyrillic or Greek layout alone) is sent on a spare key (one with no
    // symbols) bound to it for the moment: toolkits match shortcuts by the
    // symbol, not by the key's position. Nothing when no key is spare.
    static std::optional<xcb_keycode_t> bindSpareKey(quint32 keysym);
    // Clears the spare key again, when it still carries `keysym` (a layout
    // switched meanwhile has its own keys).
    static void unbindSpareKey(xcb_keycode_t keycode, quint32 keysym);
    // True for an event that says the keyboard's layout or mapping changed:
    // the core MappingNotify, and the XKB NewKeyboardNotify and MapNotify that
    // XKB-aware clients (Qt's connection is one) get in its place.
    static bool isLayoutChange(const xcb_generic_event_t* event);
    // Modifier bit (1 << index) that holds a keycode of `keysym`; 0 when none.
    static quint16 modifierBitFor(quint32 keysym);
    // Every keycode bound to one of the modifier bits in `mask`.
    static std::vector<xcb_keycode_t> modifierKeycodes(quint16 mask);
    // The unshifted keysym of a keycode; 0 when none.
    static quint32 baseKeysym(xcb_keycode_t keycode);
    static void refresh();
};

}  // namespace corvane::platform
