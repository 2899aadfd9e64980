/*
 * Holds key combinations as X grabs on the root window and turns their presses into queued handler
 * calls. Registration grabs a key once per lock-key state and stores it under a reference. Presses
 * are seen only after installEventHandler has hooked the filter into the event dispatcher. The
 * filter matches events against the stored grabs and drops auto-repeat; on a layout change it
 * moves the grabs to the new keycodes.
 */
#include "platform/HotkeyGrabber.h"

#include "platform/KeyTable.h"
#include "platform/KeyboardMap.h"
#include "platform/X11Connection.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaObject>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>

namespace corvane::platform {
namespace {
// Lock bits are masked out before comparing: state 0x54 & 0x4D gives 0x44, Control plus Super,
// whatever the 0x10 bit says.
constexpr quint16 relevantModifiers = KeyTable::xShift | KeyTable::xControl | KeyTable::xMod1 | KeyTable::xMod4;
}

HotkeyGrabber& HotkeyGrabber::instance() {
    static auto* grabber = new HotkeyGrabber;  // lives as long as the event dispatcher
    return *grabber;
}

int HotkeyGrabber::installEventHandler(EventHandler handler, quint64* outRef) {
    if (failNextInstall_ != 0) {
        const int status = failNextInstall_;
        failNextInstall_ = 0;
        return status;
    }
    if (!X11Connection::isAvailable() || !QAbstractEventDispatcher::instance()) return paramErr;
    handler_ = std::move(handler);
    // A later call replaces the handler but must not add the filter again.
    if (!filterInstalled_) {
        QAbstractEventDispatcher::instance()->installNativeEventFilter(this);
        filterInstalled_ = true;
    }
    if (outRef) *outRef = 1;
    return noErr;
}

// A grab matches one exact modifier state, so each subset of the lock bits needs its own. Locks
// {0x02, 0x10} give the masks 0, 0x02, 0x10 and 0x12.
std::vector<quint16> HotkeyGrabber::lockVariants() const {
    std::vector<quint16> locks{KeyTable::xLock};
    for (quint32 sym : {quint32(XK_Num_Lock), quint32(XK_Scroll_Lock)}) {
        const quint16 bit = KeyboardMap::modifierBitFor(sym);
        if (bit && (bit & relevantModifiers) == 0 && std::find(locks.begin(), locks.end(), bit) == locks.end())
            locks.push_back(bit);
    }
    std::vector<quint16> variants;
    const unsigned count = 1u << locks.size();
    for (unsigned subset = 0; subset < count; ++subset) {
        quint16 mask = 0;
        for (std::size_t i = 0; i < locks.size(); ++i)
            if (subset & (1u << i)) mask |= locks[i];
        variants.push_back(mask);
    }
    return variants;
}

int HotkeyGrabber::grab(Grab& g) {
    auto* c = X11Connection::connection();
    const auto keysym = KeyTable::keysymForKeyCode(g.keyCode);
    if (!c || !keysym) return paramErr;
    g.xKeycode = KeyboardMap::keycode(*keysym);
    g.xModifiers = KeyTable::xModifiers(g.modifierMask);
    // Keycode 0 means any key to X, so it must never reach the grab request.
    if (g.xKeycode == 0) return paramErr;

    const xcb_window_t root = X11Connection::rootWindow();
    std::vector<xcb_void_cookie_t> cookies;
    const auto variants = lockVariants();
    // All requests go out before the first check, which saves waiting on each in turn. With
    // owner_events 0 the events are reported on the root window, which nativeEventFilter relies
    // on.
    for (quint16 lock : variants)
        cookies.push_back(xcb_grab_key_checked(c, 0, root, quint16(g.xModifiers | lock), g.xKeycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    for (auto cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    if (refused) {
        // Release what we got; the ones another client holds stay theirs
        // (an ungrab only affects our own grabs).
        ungrab(g);
        return hotKeyExistsErr;
    }
    return noErr;
}

void HotkeyGrabber::ungrab(const Grab& g) {
    auto* c = X11Connection::connection();
    if (!c || g.xKeycode == 0) return;
    const xcb_window_t root = X11Connection::rootWindow();
    for (quint16 lock : lockVariants()) xcb_ungrab_key(c, g.xKeycode, root, quint16(g.xModifiers | lock));
    xcb_flush(c);
}

int HotkeyGrabber::registerHotKey(quint32 keyCode, quint32 modifierMask, HotKeyId id, HotKeyRef* outRef) {
    modifierMask &= KeyTable::allModifiers;
    // X lets one client repeat its own grab without an error, so our duplicates have to be caught
    // here.
    for (const auto& [ref, existing] : grabs_)
        if (existing.keyCode == keyCode && existing.modifierMask == modifierMask) return hotKeyExistsErr;
    Grab g{keyCode, modifierMask, id};
    const int status = grab(g);
    if (status != noErr) return status;
    const HotKeyRef ref = nextRef_++;
    grabs_.emplace(ref, g);
    if (outRef) *outRef = ref;
    return noErr;
}

int HotkeyGrabber::unregisterHotKey(HotKeyRef ref) {
    auto it = grabs_.find(ref);
    if (it == grabs_.end()) return paramErr;
    ungrab(it->second);
    grabs_.erase(it);
    return noErr;
}

void HotkeyGrabber::regrabAll() {
    // ungrab needs the old keycode, which grab overwrites. An entry whose key is missing from the
    // new layout stays with keycode 0 and is tried again at the next change.
    for (auto& [ref, g] : grabs_) {
        ungrab(g);
        grab(g);
    }
}

void HotkeyGrabber::dispatch(const Grab& g) {
    // Copied, because the grab may be unregistered before the queued call runs.
    const HotKeyId id = g.id;
    // Queued, so a handler may open windows or wait without running inside
    // the X event reader's callback.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, id] {
            if (handler_) handler_(id);
        },
        Qt::QueuedConnection);
}

bool HotkeyGrabber::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const quint8 type = event->response_type & 0x7f;

    if (KeyboardMap::isLayoutChange(event)) {
        // The hotkey's key may sit on another keycode now, and synthetic
        // chords need the new layout's keys.
        KeyboardMap::refresh();
        regrabAll();
        return false;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;

    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (key->event != X11Connection::rootWindow()) return false;
    const quint16 mods = key->state & relevantModifiers;
    const Grab* match = nullptr;
    for (const auto& [ref, g] : grabs_)
        if (g.xKeycode == key->detail && g.xModifiers == mods) match = &g;

    auto down = std::find(down_.begin(), down_.end(), key->detail);
    // The key is cleared even without a match, since the modifiers may have been let go first.
    if (type == XCB_KEY_RELEASE) {
        if (down != down_.end()) down_.erase(down);
        lastRelease_ = {key->detail, key->time};
        return match != nullptr;
    }
    if (!match) return false;
    if (lastRelease_.keycode == key->detail && lastRelease_.time == key->time) {
        // Plain X repeats a held key as a release and a press with one
        // timestamp: the key was never let go.
        down_.push_back(key->detail);
        lastPressTime_ = key->time;
        return true;
    }
    if (down != down_.end()) {
        // Auto-repeat while held arrives as presses without releases. A press
        // long after the last one means its release was lost: take it.
        const bool repeat = key->time - lastPressTime_ < 1000;
        // Each repeat moves the time forward, so a long hold never reaches the limit while repeats
        // keep coming.
        lastPressTime_ = key->time;
        if (repeat) return true;
    } else {
        down_.push_back(key->detail);
    }
    lastPressTime_ = key->time;
    lastPressKeys_ = KeyboardMap::modifierKeycodes(match->xModifiers);
    lastPressKeys_.push_back(key->detail);
    dispatch(*match);
    return true;
}

}  // namespace corvane::platform
