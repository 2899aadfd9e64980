#include "platform/SyntheticKeys.h"

#include "core/Scheduler.h"
#include "platform/HotkeyGrabber.h"
#include "platform/KeyTable.h"
#include "platform/KeyboardMap.h"
#include "platform/WaylandDesktop.h"
#include "platform/X11Connection.h"
#include "platform/wayland/VirtualKeyboard.h"

#include <QCoreApplication>

#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace corvane::platform {
namespace {

// Spare keys bound for a chord, with the serial of their last use.
std::map<xcb_keycode_t, quint64>& lentKeys() {
    static std::map<xcb_keycode_t, quint64> keys;
    return keys;
}

// A toolkit reads the new key map when it handles the server's notice of it,
// which may come after our keys are already queued: a spare key stays bound
// for a while after its last use, then is cleared.
void keepLent(xcb_keycode_t key, quint32 keysym) {
    static quint64 serial = 0;
    const quint64 use = ++serial;
    lentKeys()[key] = use;
    constexpr double lentSeconds = 1.0;
    Scheduler::current().schedule(lentSeconds, QCoreApplication::instance(), [key, keysym, use] {
        auto it = lentKeys().find(key);
        if (it == lentKeys().end() || it->second != use) return;
        lentKeys().erase(it);
        KeyboardMap::unbindSpareKey(key, keysym);
    });
}

}  // namespace

bool SyntheticKeys::isAvailable() {
    auto* c = X11Connection::connection();
    if (!c) return false;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_test_id);
    return ext && ext->present;
}

bool SyntheticKeys::reach(const std::optional<ApplicationInfo>& front) {
    if (waylandDesktop() == WaylandDesktop::none) return true;
    if (wayland::WaylandKeys::isAvailable()) return true;
    return isAvailable() && front && front->window != 0;
}

bool SyntheticKeys::fake(quint8 type, xcb_keycode_t keycode) {
    auto* c = X11Connection::connection();
    if (!c || keycode == 0) return false;
    xcb_test_fake_input(c, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    return true;
}

// On a Wayland session XTest reaches only X windows: keys go through the
// compositor where it lets us (a virtual keyboard, KWin's fake input), which
// reaches XWayland's windows as well.
bool SyntheticKeys::press(quint32 keysym) {
    if (wayland::WaylandKeys::isAvailable()) return wayland::WaylandKeys::press(keysym);
    const bool ok = fake(XCB_KEY_PRESS, KeyboardMap::keycode(keysym));
    X11Connection::flush();
    return ok;
}

bool SyntheticKeys::release(quint32 keysym) {
    if (wayland::WaylandKeys::isAvailable()) return wayland::WaylandKeys::release(keysym);
    const bool ok = fake(XCB_KEY_RELEASE, KeyboardMap::keycode(keysym));
    X11Connection::flush();
    return ok;
}

bool SyntheticKeys::sendChord(const std::vector<quint32>& modifierKeysyms, quint32 keysym) {
    if (wayland::WaylandKeys::isAvailable()) return wayland::WaylandKeys::sendChord(modifierKeysyms, keysym);
    if (!X11Connection::isAvailable()) return false;
    std::vector<xcb_keycode_t> mods;
    for (quint32 sym : modifierKeysyms) {
        const xcb_keycode_t code = KeyboardMap::keycode(sym);
        if (code == 0) return false;
        mods.push_back(code);
    }
    xcb_keycode_t key = KeyboardMap::keycode(keysym);
    bool spareKey = key != 0 && lentKeys().contains(key);  // still bound from a moment ago
    if (key == 0) {
        const auto spare = KeyboardMap::bindSpareKey(keysym);
        if (!spare) return false;
        key = *spare;
        spareKey = true;
    }
    for (auto code : mods) fake(XCB_KEY_PRESS, code);
    fake(XCB_KEY_PRESS, key);
    fake(XCB_KEY_RELEASE, key);
    for (auto it = mods.rbegin(); it != mods.rend(); ++it) fake(XCB_KEY_RELEASE, *it);
    X11Connection::flush();
    if (spareKey) keepLent(key, keysym);
    return true;
}

bool SyntheticKeys::anyDown(const std::vector<xcb_keycode_t>& keycodes) {
    auto* c = X11Connection::connection();
    if (!c || keycodes.empty()) return false;
    auto* reply = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    if (!reply) return false;
    bool down = false;
    for (auto code : keycodes)
        if (reply->keys[code / 8] & (1u << (code % 8))) down = true;
    std::free(reply);
    return down;
}

std::vector<xcb_keycode_t> SyntheticKeys::userKeys() {
    auto keys = KeyboardMap::modifierKeycodes(KeyTable::xShift | KeyTable::xControl | KeyTable::xMod1 |
                                              KeyTable::xMod4);
    for (auto code : HotkeyGrabber::instance().lastPressKeys())
        if (std::find(keys.begin(), keys.end(), code) == keys.end()) keys.push_back(code);
    return keys;
}

namespace {
bool desktopShortcutHeld = false;
}  // namespace

void SyntheticKeys::setDesktopShortcutHeld(bool held) { desktopShortcutHeld = held; }

QCoro::Task<bool> SyntheticKeys::waitForUserKeysUp(double timeoutSeconds) {
    const auto keys = userKeys();
    auto& scheduler = Scheduler::current();
    const double deadline = scheduler.now() + timeoutSeconds;
    while (desktopShortcutHeld || anyDown(keys)) {
        if (scheduler.now() >= deadline) co_return false;
        co_await scheduler.sleep(0.01);
    }
    co_return true;
}

}  // namespace corvane::platform
