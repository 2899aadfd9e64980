#pragma once

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QByteArray>

#include <xcb/xcb.h>

#include "EventWaits.h"
#include "platform/X11Connection.h"

namespace corvane::test {

// Waits until this process has handled every X event the server sent it
// before now, including those of keys sent with XTest on the same connection
// (the server runs queued input before the next request). A property changed
// on a window of our own comes back as the last of those events; what its
// handlers queued runs before this returns too. For checks that a key did
// nothing: once the barrier is passed, it is known not to have.
inline bool passXEventBarrier() {
    struct Watcher : QAbstractNativeEventFilter {
        xcb_window_t window = XCB_WINDOW_NONE;
        quint32 seen = 0;
        bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
            if (type != "xcb_generic_event_t") return false;
            auto* event = static_cast<xcb_generic_event_t*>(message);
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                reinterpret_cast<xcb_property_notify_event_t*>(event)->window == window)
                ++seen;
            return false;
        }
    };
    static Watcher* watcher = nullptr;
    auto* c = platform::X11Connection::connection();
    if (!c) return false;
    if (!watcher) {
        watcher = new Watcher;
        watcher->window = xcb_generate_id(c);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, watcher->window, screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        QAbstractEventDispatcher::instance()->installNativeEventFilter(watcher);
    }
    const quint32 before = watcher->seen;
    const char stamp = 'x';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, watcher->window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 1, &stamp);
    xcb_flush(c);
    return waitUntil([&] { return watcher->seen != before; }) && roundTrip();
}

}  // namespace corvane::test
