#pragma once

#include <QtGlobal>

#include <vector>

#include <xcb/xcb.h>

namespace corvane::platform {

// The live keyboard map of the X server: keycodes of keysyms and the
// modifier map. Refreshed after a MappingNotify.
class KeyboardMap {
public:
    // Keycodes that produce `keysym` (first found first); empty when none.
    static std::vector<xcb_keycode_t> keycodes(quint32 keysym);
    static xcb_keycode_t keycode(quint32 keysym);
    // Modifier bit (1 << index) that holds a keycode of `keysym`; 0 when none.
    static quint16 modifierBitFor(quint32 keysym);
    // Every keycode bound to one of the modifier bits in `mask`.
    static std::vector<xcb_keycode_t> modifierKeycodes(quint16 mask);
    // The unshifted keysym of a keycode; 0 when none.
    static quint32 baseKeysym(xcb_keycode_t keycode);
    static void refresh();
};

}  // namespace corvane::platform
