#include "platform/SyntheticKeys.h"

#include "core/Scheduler.h"
#include "platform/HotkeyGrabber.h"
#include "platform/KeyTable.h"
#include "platform/KeyboardMap.h"
#include "platform/X11Connection.h"

#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>

namespace corvane::platform {

bool SyntheticKeys::isAvailable() {
    auto* c = X11Connection::connection();
    if (!c) return false;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_test_id);
    return ext && ext->present;
}

bool SyntheticKeys::fake(quint8 type, xcb_keycode_t keycode) {
    auto* c = X11Connection::connection();
    if (!c || keycode == 0) return false;
    xcb_test_fake_input(c, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    return true;
}

bool SyntheticKeys::press(quint32 keysym) {
    const bool ok = fake(XCB_KEY_PRESS, KeyboardMap::keycode(keysym));
    X11Connection::flush();
    return ok;
}

bool SyntheticKeys::release(quint32 keysym) {
    const bool ok = fake(XCB_KEY_RELEASE, KeyboardMap::keycode(keysym));
    X11Connection::flush();
    return ok;
}

bool SyntheticKeys::sendChord(const std::vector<quint32>& modifierKeysyms, quint32 keysym) {
    if (!X11Connection::isAvailable()) return false;
    std::vector<xcb_keycode_t> mods;
    for (quint32 sym : modifierKeysyms) {
        const xcb_keycode_t code = KeyboardMap::keycode(sym);
        if (code == 0) return false;
        mods.push_back(code);
    }
    xcb_keycode_t key = KeyboardMap::keycode(keysym);
    std::optional<xcb_keycode_t> borrowed;
    if (key == 0) {
        borrowed = KeyboardMap::bindSpareKey(keysym);
        if (!borrowed) return false;
        key = *borrowed;
    }
    for (auto code : mods) fake(XCB_KEY_PRESS, code);
    fake(XCB_KEY_PRESS, key);
    fake(XCB_KEY_RELEASE, key);
    for (auto it = mods.rbegin(); it != mods.rend(); ++it) fake(XCB_KEY_RELEASE, *it);
    // The server handles requests in order: every client sees the binding,
    // then our keys, then the key cleared again.
    if (borrowed) KeyboardMap::unbindSpareKey(*borrowed);
    X11Connection::flush();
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

QCoro::Task<bool> SyntheticKeys::waitForUserKeysUp(double timeoutSeconds) {
    const auto keys = userKeys();
    auto& scheduler = Scheduler::current();
    const double deadline = scheduler.now() + timeoutSeconds;
    while (anyDown(keys)) {
        if (scheduler.now() >= deadline) co_return false;
        co_await scheduler.sleep(0.01);
    }
    co_return true;
}

}  // namespace corvane::platform
