#include "platform/KeyboardMap.h"

#include "platform/X11Connection.h"

#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>

namespace corvane::platform {
namespace {

xcb_key_symbols_t*& symbols() {
    static xcb_key_symbols_t* s = nullptr;
    if (!s) {
        if (auto* c = X11Connection::connection()) s = xcb_key_symbols_alloc(c);
    }
    return s;
}

}  // namespace

void KeyboardMap::refresh() {
    auto*& s = symbols();
    if (s) xcb_key_symbols_free(s);
    s = nullptr;
}

std::vector<xcb_keycode_t> KeyboardMap::keycodes(quint32 keysym) {
    std::vector<xcb_keycode_t> result;
    auto* s = symbols();
    if (!s) return result;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(s, keysym);
    if (!codes) return result;
    for (xcb_keycode_t* k = codes; *k != XCB_NO_SYMBOL; ++k)
        if (std::find(result.begin(), result.end(), *k) == result.end()) result.push_back(*k);
    std::free(codes);
    return result;
}

quint32 KeyboardMap::baseKeysym(xcb_keycode_t keycode) {
    auto* s = symbols();
    return s && keycode ? xcb_key_symbols_get_keysym(s, keycode, 0) : 0;
}

xcb_keycode_t KeyboardMap::keycode(quint32 keysym) {
    auto codes = keycodes(keysym);
    return codes.empty() ? xcb_keycode_t(0) : codes.front();
}

namespace {
template <typename Fn>
void forEachModifier(Fn&& fn) {
    auto* c = X11Connection::connection();
    if (!c) return;
    auto* reply = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    if (!reply) return;
    const int perModifier = reply->keycodes_per_modifier;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    for (int mod = 0; mod < 8; ++mod)
        for (int i = 0; i < perModifier; ++i)
            if (codes[mod * perModifier + i] != 0) fn(mod, codes[mod * perModifier + i]);
    std::free(reply);
}
}  // namespace

quint16 KeyboardMap::modifierBitFor(quint32 keysym) {
    const auto wanted = keycodes(keysym);
    quint16 bit = 0;
    forEachModifier([&](int mod, xcb_keycode_t code) {
        if (!bit && std::find(wanted.begin(), wanted.end(), code) != wanted.end()) bit = quint16(1u << mod);
    });
    return bit;
}

std::vector<xcb_keycode_t> KeyboardMap::modifierKeycodes(quint16 mask) {
    std::vector<xcb_keycode_t> result;
    forEachModifier([&](int mod, xcb_keycode_t code) {
        if ((mask & (1u << mod)) && std::find(result.begin(), result.end(), code) == result.end())
            result.push_back(code);
    });
    return result;
}

}  // namespace corvane::platform
