/*
 * Types keys into the compositor, through a virtual keyboard whose protocol is described here by
 * hand, or through fake input when no virtual keyboard can be had. A keysym is first looked up in
 * the connection's keymap for its key code, then the key event is queued and flushed. One keyboard
 * object, kept for the life of the process, remembers the keymap last sent and an xkb state that
 * turns key presses into modifier masks. The keymap has to reach the compositor before the first
 * key, so the keyboard is prepared again on the way to each one.
 */
#include "platform/wayland/VirtualKeyboard.h"

#include "core/Log.h"
#include "platform/wayland/WaylandConnection.h"

#include "fake-input-client.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>

namespace corvane::platform::wayland {
namespace {

// Declared ahead of its definition because createTypes needs its address.
extern const wl_interface keyboardInterface;

// One entry for each argument of the signature "on": the seat object, then the interface of the
// object to be made.
const wl_interface* createTypes[] = {&wl_seat_interface, &keyboardInterface};
// libwayland looks up a type for each argument, so this must be as long as the longest signature
// that uses it: four for "uuuu".
const wl_interface* noTypes[] = {nullptr, nullptr, nullptr, nullptr};

// zwp_virtual_keyboard_manager_v1: one request, create_virtual_keyboard(seat, new id).
const wl_message managerRequests[] = {{"create_virtual_keyboard", "on", createTypes}};
const wl_interface managerInterface = {"zwp_virtual_keyboard_manager_v1", 1, 1, managerRequests, 0, nullptr};

// zwp_virtual_keyboard_v1: keymap(format, fd, size), key(time, key, state),
// modifiers(depressed, latched, locked, group), destroy.
enum KeyboardRequest : uint32_t { keymapRequest = 0, keyRequest = 1, modifiersRequest = 2, destroyRequest = 3 };
// A request's position here is its opcode on the wire, so the order must match KeyboardRequest:
// "modifiers" at index 2 is modifiersRequest = 2.
const wl_message keyboardRequests[] = {
    {"keymap", "uhu", noTypes},
    {"key", "uuu", noTypes},
    {"modifiers", "uuuu", noTypes},
    {"destroy", "", noTypes},
};
const wl_interface keyboardInterface = {"zwp_virtual_keyboard_v1", 1, 4, keyboardRequests, 0, nullptr};

const Log& log() {
    static const Log l("platform");
    return l;
}

uint32_t nowMs() {
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the time starts again from 0 after 2^32 ms, about 49.7
    // days.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Our virtual keyboard, with the keymap it was given and the state of its
// keys, from which the modifiers it reports follow.
struct Keyboard {
    wl_proxy* proxy = nullptr;
    QByteArray keymapText;
    xkb_state* state = nullptr;
};

Keyboard& keyboard() {
    static Keyboard k;
    return k;
}

// The keyboard, made (or given the user's keymap again when it changed) on use.
Keyboard* virtualKeyboard(WaylandConnection& connection) {
    if (!connection.virtualKeyboardManager() || !connection.seat()) return nullptr;
    Keyboard& k = keyboard();
    const QByteArray text = connection.keymapText();
    if (text.isEmpty()) return nullptr;
    if (!k.proxy)
        k.proxy = wl_proxy_marshal_constructor(connection.virtualKeyboardManager(), 0, &keyboardInterface,
                                               connection.seat(), nullptr);
    // Also true on the first use, when the stored text is still empty. The stored text changes
    // only once the request is queued, so a failed memfd or write is tried again with the next
    // key.
    if (k.keymapText != text) {
        const int fd = memfd_create("quillory-keymap", MFD_CLOEXEC);
        if (fd < 0) return nullptr;
        const QByteArray withNul = text + '\0';
        if (write(fd, withNul.constData(), size_t(withNul.size())) != withNul.size()) {
            close(fd);
            return nullptr;
        }
        // The size counts the NUL: 5 characters go out as 6 bytes. libwayland duplicates the
        // descriptor while marshalling, so ours can be closed right after.
        wl_proxy_marshal(k.proxy, keymapRequest, uint32_t(WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1), fd, uint32_t(withNul.size()));
        connection.flush();
        close(fd);
        k.keymapText = text;
        if (k.state) xkb_state_unref(k.state);
        // A new state has no key down, so a modifier held across a keymap change is forgotten. The
        // state holds its own reference to the keymap and outlives the connection's replacement of
        // it.
        k.state = connection.keymap() ? xkb_state_new(connection.keymap()) : nullptr;
    }
    return &k;
}

bool sendKey(quint32 keysym, bool down) {
    auto* connection = WaylandConnection::instance();
    if (!connection) return false;
    const quint32 code = WaylandKeys::keycode(keysym);
    if (code == 0) return false;
    if (Keyboard* k = virtualKeyboard(*connection)) {
        wl_proxy_marshal(k->proxy, keyRequest, nowMs(), code, uint32_t(down ? WL_KEYBOARD_KEY_STATE_PRESSED
                                                                             : WL_KEYBOARD_KEY_STATE_RELEASED));
        if (k->state) {
            // xkb key codes are the evdev codes plus 8: left Control, evdev 29, is 37 here. The
            // update must come before the masks are read, so that they already include this key.
            xkb_state_update_key(k->state, code + 8, down ? XKB_KEY_DOWN : XKB_KEY_UP);
            wl_proxy_marshal(k->proxy, modifiersRequest,
                             uint32_t(xkb_state_serialize_mods(k->state, XKB_STATE_MODS_DEPRESSED)),
                             uint32_t(xkb_state_serialize_mods(k->state, XKB_STATE_MODS_LATCHED)),
                             uint32_t(xkb_state_serialize_mods(k->state, XKB_STATE_MODS_LOCKED)),
                             uint32_t(xkb_state_serialize_layout(k->state, XKB_STATE_LAYOUT_EFFECTIVE)));
        }
        connection->flush();
        return true;
    }
    if (auto* fake = connection->fakeInput()) {
        static bool authenticated = false;
        if (!authenticated) {
            org_kde_kwin_fake_input_authenticate(fake, "Quillory", "Copy and paste the selection");
            authenticated = true;
        }
        org_kde_kwin_fake_input_keyboard_key(fake, code, down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        connection->flush();
        return true;
    }
    return false;
}

}  // namespace

const wl_interface& virtualKeyboardManagerInterface() {
    return managerInterface;
}

bool WaylandKeys::isAvailable() {
    auto* connection = WaylandConnection::instance();
    if (!connection) return false;
    if (connection->virtualKeyboardManager() && connection->seat()) return true;
    // Keys through fake input need version 4 (keyboard_key).
    return connection->fakeInput() &&
           wl_proxy_get_version(reinterpret_cast<wl_proxy*>(connection->fakeInput())) >= 4;
}

// Scans upwards, so the lowest code wins when several keys carry the keysym. Only the unshifted
// level is searched: on a US layout `c` has xkb code 54 and gives 46, while `C` gives 0.
quint32 WaylandKeys::keycode(quint32 keysym) {
    auto* connection = WaylandConnection::instance();
    xkb_keymap* keymap = connection ? connection->keymap() : nullptr;
    if (!keymap) return 0;
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
        for (int i = 0; i < count; ++i)
            if (syms[i] == keysym && code >= 8) return code - 8;
    }
    return 0;
}

bool WaylandKeys::press(quint32 keysym) {
    return sendKey(keysym, true);
}

bool WaylandKeys::release(quint32 keysym) {
    return sendKey(keysym, false);
}

// Looks up each keysym before sending the first event, so that a missing key cannot leave
// modifiers held down. Control and Shift with `v` go out as Control down, Shift down, v down, v
// up, Shift up, Control up.
bool WaylandKeys::sendChord(const std::vector<quint32>& modifierKeysyms, quint32 keysym) {
    if (!isAvailable() || keycode(keysym) == 0) return false;
    for (quint32 sym : modifierKeysyms)
        if (keycode(sym) == 0) return false;
    for (quint32 sym : modifierKeysyms) sendKey(sym, true);
    sendKey(keysym, true);
    sendKey(keysym, false);
    for (auto it = modifierKeysyms.rbegin(); it != modifierKeysyms.rend(); ++it) sendKey(*it, false);
    log().debug(QStringLiteral("Sent a key chord through the compositor"));
    return true;
}

}  // namespace corvane::platform::wayland
