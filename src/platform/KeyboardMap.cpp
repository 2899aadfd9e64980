/*
 * Answers which keycodes carry a symbol and which keys act as modifiers, and lends an unused key
 * to a symbol the layout lacks. Symbol lookups share one cached table, loaded on first need and
 * dropped by refresh; the modifier map is asked from the server on each call. Callers must refresh
 * after a layout change, before looking up keycodes again.
 */
#include "platform/KeyboardMap.h"

#include "platform/X11Connection.h"

#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>

namespace corvane::platform {
namespace {

// Returns a reference so that refresh can clear the pointer itself. While there is no connection
// it stays null, and the next call tries again.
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
    // The array ends at XCB_NO_SYMBOL. Duplicates are dropped but the order is kept, as keycode()
    // takes the first entry.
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
    // X keycodes start at 8, so 0 is free to mean none.
    return codes.empty() ? xcb_keycode_t(0) : codes.front();
}

namespace {
// Binds `keycode` to `keysym` in every column (no symbol when 0).
void bind(xcb_connection_t* c, xcb_keycode_t keycode, quint8 perKeycode, quint32 keysym) {
    // With 7 columns, 'a' (0x61) fills columns 0, 2, 4 and 6, and 'A' (0x41) fills 1, 3 and 5.
    // Column 0 always keeps the plain symbol, which unbindSpareKey compares.
    std::vector<xcb_keysym_t> syms(perKeycode, keysym);
    // A letter's shifted column holds its capital, as in any layout.
    if (keysym >= 'a' && keysym <= 'z')
        for (std::size_t i = 1; i < syms.size(); i += 2) syms[i] = keysym - ('a' - 'A');
    xcb_change_keyboard_mapping(c, 1, keycode, perKeycode, syms.data());
}
}  // namespace

std::optional<xcb_keycode_t> KeyboardMap::bindSpareKey(quint32 keysym) {
    auto* c = X11Connection::connection();
    if (!c || keysym == 0) return std::nullopt;
    const xcb_setup_t* setup = xcb_get_setup(c);
    // Both ends count: keycodes 8 to 255 make 248, which still fits the quint8 of the request.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    XcbReply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, quint8(count)), nullptr));
    if (!map || map->keysyms_per_keycode == 0) return std::nullopt;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int perKeycode = map->keysyms_per_keycode;
    // From the top: the low keycodes are the keyboard's real keys.
    for (int i = count - 1; i >= 0; --i) {
        // A key is spare only if all its columns are empty. Row i belongs to keycode min_keycode +
        // i, so with a minimum of 8, row 247 is keycode 255.
        const bool spare = std::all_of(syms + i * perKeycode, syms + (i + 1) * perKeycode,
                                       [](xcb_keysym_t s) { return s == XCB_NO_SYMBOL; });
        if (!spare) continue;
        const auto keycode = xcb_keycode_t(setup->min_keycode + i);
        bind(c, keycode, quint8(perKeycode), keysym);
        X11Connection::sync();
        // The cached table predates the binding; dropping it lets the next lookup find the new
        // key.
        refresh();
        return keycode;
    }
    return std::nullopt;
}

void KeyboardMap::unbindSpareKey(xcb_keycode_t keycode, quint32 keysym) {
    auto* c = X11Connection::connection();
    if (!c || keycode == 0) return;
    XcbReply<xcb_get_keyboard_mapping_reply_t> map(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, keycode, 1), nullptr));
    if (!map || map->keysyms_per_keycode == 0 || *xcb_get_keyboard_mapping_keysyms(map.get()) != keysym) return;
    // Empty columns make the key spare again for the next bindSpareKey.
    bind(c, keycode, map->keysyms_per_keycode, XCB_NO_SYMBOL);
    X11Connection::flush();
    refresh();
}

bool KeyboardMap::isLayoutChange(const xcb_generic_event_t* event) {
    const quint8 type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        const auto* mapping = reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
        // Pointer button remaps send the same event and are ignored.
        return mapping->request == XCB_MAPPING_KEYBOARD || mapping->request == XCB_MAPPING_MODIFIER;
    }
    // Every XKB event shares one event code; the second byte tells which.
    static const quint8 xkbEvent = [] {
        // Asked once, on the first event that is not a core mapping notice, and kept for the life
        // of the process. Extension events are numbered from 64, so 0 can stand for no XKB.
        auto* c = X11Connection::connection();
        if (!c) return quint8(0);
        const char name[] = "XKEYBOARD";
        XcbReply<xcb_query_extension_reply_t> reply(
            xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr));
        return reply && reply->present ? reply->first_event : quint8(0);
    }();
    constexpr quint8 newKeyboardNotify = 0;
    constexpr quint8 mapNotify = 1;
    if (xkbEvent == 0 || type != xkbEvent) return false;
    const quint8 xkbType = reinterpret_cast<const quint8*>(event)[1];
    return xkbType == newKeyboardNotify || xkbType == mapNotify;
}

namespace {
// Calls fn with the modifier index and keycode of each used slot. The map has eight rows of
// perModifier slots, unused ones being 0: with 4 per row, slot 26 is row 6, whose bit is 1 << 6 =
// 0x40 (Mod4). Without a connection or reply fn is not called, so callers keep their empty result.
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
        // The lowest modifier wins when a key is bound to several.
        if (!bit && std::find(wanted.begin(), wanted.end(), code) != wanted.end()) bit = quint16(1u << mod);
    });
    return bit;
}

std::vector<xcb_keycode_t> KeyboardMap::modifierKeycodes(quint16 mask) {
    std::vector<xcb_keycode_t> result;
    forEachModifier([&](int mod, xcb_keycode_t code) {
        // A mask of 0x44 collects rows 2 and 6, left and right keys alike; a key in both rows is
        // listed once.
        if ((mask & (1u << mod)) && std::find(result.begin(), result.end(), code) == result.end())
            result.push_back(code);
    });
    return result;
}

}  // namespace corvane::platform
