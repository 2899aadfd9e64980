#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>

struct wl_display;
struct wl_proxy;
struct wl_registry;
struct wl_seat;
struct wl_keyboard;
struct zwlr_data_control_manager_v1;
struct org_kde_kwin_fake_input;
struct xkb_context;
struct xkb_keymap;

namespace corvane::platform::wayland {

// Our own connection to the Wayland compositor of the session, beside Qt's X
// connection (the program stays an X11 client through XWayland). It reaches
// what X cannot while a native Wayland window has the focus: the selections
// (wlroots' data control, on sway and KWin) and key input (a virtual
// keyboard on wlroots, KWin's fake input). Its events are handled on the
// event loop.
class WaylandConnection : public QObject {
    Q_OBJECT
public:
    // The connection when the session is Wayland (WAYLAND_DISPLAY is set and
    // the compositor answers), else null. Made on first use.
    static WaylandConnection* instance();

    wl_display* display() const { return display_; }
    wl_seat* seat() const { return seat_; }
    zwlr_data_control_manager_v1* dataControlManager() const { return dataControl_; }
    // Only the virtual keyboard manager's proxy; its protocol has no
    // description in Debian (see VirtualKeyboard.cpp).
    wl_proxy* virtualKeyboardManager() const { return virtualKeyboard_; }
    org_kde_kwin_fake_input* fakeInput() const { return fakeInput_; }

    // The user's keymap: the seat keyboard's, else the one xkbcommon builds
    // from the XKB_DEFAULT_* settings (what wlroots gives a keyboard without
    // a configuration). Its text form (for a virtual keyboard) and compiled.
    QByteArray keymapText() const;
    xkb_keymap* keymap() const;

    // Sends what is queued; waits for the compositor to answer everything
    // sent so far.
    void flush();
    bool roundtrip();

private:
    friend struct WaylandListeners;
    WaylandConnection() = default;
    ~WaylandConnection() override;
    bool connectToCompositor();
    void dispatch();

    static void onGlobal(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version);
    static void onGlobalRemove(void*, wl_registry*, uint32_t) {}
    static void onCapabilities(void* data, wl_seat*, uint32_t capabilities);
    static void onSeatName(void*, wl_seat*, const char*) {}
    static void onKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    zwlr_data_control_manager_v1* dataControl_ = nullptr;
    wl_proxy* virtualKeyboard_ = nullptr;
    org_kde_kwin_fake_input* fakeInput_ = nullptr;
    QByteArray seatKeymap_;
    mutable QByteArray defaultKeymap_;
    xkb_context* xkb_ = nullptr;
    mutable xkb_keymap* compiled_ = nullptr;
    mutable QByteArray compiledFrom_;
};

}  // namespace corvane::platform::wayland
