/*
 * Opens the session's Wayland connection, binds the globals the program uses and keeps the
 * keyboard's keymap. Setup is a chain: the registry handler binds the seat, the seat handler asks
 * for its keyboard, and the keyboard handler stores the keymap text. Blocking roundtrips drive
 * this at first; afterwards a socket notifier dispatches events from Qt's event loop. Keymap
 * lookups use the stored text, or a default built on demand, and cache the compiled result.
 */
#include "platform/wayland/WaylandConnection.h"

#include "core/Log.h"
#include "platform/wayland/VirtualKeyboard.h"

#include "data-control-client.h"
#include "fake-input-client.h"

#include <QSocketNotifier>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace corvane::platform::wayland {
namespace {

const Log& log() {
    static const Log l("platform");
    return l;
}

}  // namespace

// The listeners need the private handlers: they are set up here.
struct WaylandListeners {
    static const wl_registry_listener registry;
    static const wl_seat_listener seat;
    static const wl_keyboard_listener keyboard;
};

WaylandConnection* WaylandConnection::instance() {
    // The initializer runs once and its null result is kept as well, so a compositor that answers
    // only later is not picked up.
    static WaylandConnection* connection = [] {
        if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return static_cast<WaylandConnection*>(nullptr);
        auto* made = new WaylandConnection;  // lives as long as the application
        if (made->connectToCompositor()) return made;
        delete made;
        return static_cast<WaylandConnection*>(nullptr);
    }();
    return connection;
}

// Also runs after a failed connectToCompositor(), when some members are still null. The display
// goes last, since it is the connection itself.
WaylandConnection::~WaylandConnection() {
    if (compiled_) xkb_keymap_unref(compiled_);
    if (xkb_) xkb_context_unref(xkb_);
    if (display_) wl_display_disconnect(display_);
}

// Each roundtrip collects the answers to requests the handlers sent during the one before, so a
// further step in that chain needs a further roundtrip. The listener is added before the first of
// them, or the announced globals would be missed.
bool WaylandConnection::connectToCompositor() {
    display_ = wl_display_connect(nullptr);
    if (!display_) {
        log().info(QStringLiteral("WAYLAND_DISPLAY is set but the compositor does not answer"));
        return false;
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &WaylandListeners::registry, this);
    // Globals first, then the seat's capabilities, then its keymap.
    for (int i = 0; i < 3; ++i)
        if (!roundtrip()) return false;
    // Being a child, the notifier is deleted with this object, and dispatch() can find it by its
    // type.
    auto* notifier = new QSocketNotifier(wl_display_get_fd(display_), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &WaylandConnection::dispatch);
    log().info(QStringLiteral("Wayland session: data control %1, virtual keyboard %2, fake input %3")
                   .arg(dataControl_ ? QStringLiteral("yes") : QStringLiteral("no"),
                        virtualKeyboard_ ? QStringLiteral("yes") : QStringLiteral("no"),
                        fakeInput_ ? QStringLiteral("yes") : QStringLiteral("no")));
    return true;
}

void WaylandConnection::onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                                 uint32_t version) {
    auto* self = static_cast<WaylandConnection*>(data);
    const auto is = [interface](const wl_interface& known) { return std::strcmp(interface, known.name) == 0; };
    // Only the first seat announced is used; a second one would otherwise replace it and its
    // listener's keyboard.
    if (is(wl_seat_interface) && !self->seat_) {
        // A bind may not ask for more than the compositor announces, and the cap keeps out events
        // newer than the listeners below handle: an announced 7 is bound as 4, an announced 3 as
        // 3.
        self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 4u)));
        wl_seat_add_listener(self->seat_, &WaylandListeners::seat, self);
    } else if (is(zwlr_data_control_manager_v1_interface)) {
        // Version 2 adds PRIMARY.
        self->dataControl_ = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, std::min(version, 2u)));
    } else if (is(virtualKeyboardManagerInterface())) {
        self->virtualKeyboard_ =
            static_cast<wl_proxy*>(wl_registry_bind(registry, name, &virtualKeyboardManagerInterface(), 1));
    } else if (is(org_kde_kwin_fake_input_interface)) {
        self->fakeInput_ = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, std::min(version, 4u)));
    }
}

// Sent again whenever the seat's devices change, so the keyboard is taken once and given back when
// it goes. The stored keymap text stays, and keymapText() goes on returning it without a keyboard.
void WaylandConnection::onCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
    auto* self = static_cast<WaylandConnection*>(data);
    const bool hasKeyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (hasKeyboard && !self->keyboard_) {
        self->keyboard_ = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(self->keyboard_, &WaylandListeners::keyboard, self);
    } else if (!hasKeyboard && self->keyboard_) {
        wl_keyboard_release(self->keyboard_);
        self->keyboard_ = nullptr;
    }
}

// The descriptor is ours once the event arrives, so it is closed on each path, also for a format
// that is not read. If mapping fails, the earlier keymap stays in use.
void WaylandConnection::onKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto* self = static_cast<WaylandConnection*>(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        // strnlen stops at `size` should the NUL be absent; with it, 6 mapped bytes give 5 bytes
        // of text. QByteArray copies them, so the mapping can go at once.
        void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped != MAP_FAILED) {
            // The text ends with a NUL, which is not part of it.
            self->seatKeymap_ = QByteArray(static_cast<const char*>(mapped), int(strnlen(static_cast<const char*>(mapped), size)));
            munmap(mapped, size);
        }
    }
    close(fd);
}

const wl_registry_listener WaylandListeners::registry{&WaylandConnection::onGlobal, &WaylandConnection::onGlobalRemove};
const wl_seat_listener WaylandListeners::seat{&WaylandConnection::onCapabilities, &WaylandConnection::onSeatName};

// Only the keymap matters: we never have the keyboard focus.
const wl_keyboard_listener WaylandListeners::keyboard{
    &WaylandConnection::onKeymap,
    [](void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {},
    [](void*, wl_keyboard*, uint32_t, wl_surface*) {},
    [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {},
    [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {},
    [](void*, wl_keyboard*, int32_t, int32_t) {},
};

// The seat's text takes over as soon as it arrives, even after the default was built. The default
// is cached once made; a failure leaves it empty, and the next call tries again.
QByteArray WaylandConnection::keymapText() const {
    if (!seatKeymap_.isEmpty()) return seatKeymap_;
    if (defaultKeymap_.isEmpty()) {
        auto* self = const_cast<WaylandConnection*>(this);
        if (!self->xkb_) self->xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (!xkb_) return {};
        // Empty names: xkbcommon takes XKB_DEFAULT_RULES/MODEL/LAYOUT/... or
        // its built-in defaults.
        xkb_rule_names names{};
        if (xkb_keymap* keymap = xkb_keymap_new_from_names(xkb_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS)) {
            if (char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1)) {
                defaultKeymap_ = QByteArray(text);
                // xkbcommon allocates this string with malloc and leaves freeing it to the caller.
                std::free(text);
            }
            xkb_keymap_unref(keymap);
        }
    }
    return defaultKeymap_;
}

// The pointer is borrowed: a later call may release the keymap when the text has changed, so
// whoever keeps it needs a reference of their own.
xkb_keymap* WaylandConnection::keymap() const {
    const QByteArray text = keymapText();
    if (text.isEmpty()) return nullptr;
    // Comparing the text spares a compilation for each key lookup. A text that failed to compile
    // leaves compiled_ null and is compiled again on the next call.
    if (compiled_ && compiledFrom_ == text) return compiled_;
    auto* self = const_cast<WaylandConnection*>(this);
    if (!self->xkb_) self->xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!xkb_) return nullptr;
    if (compiled_) xkb_keymap_unref(compiled_);
    compiled_ = xkb_keymap_new_from_string(xkb_, text.constData(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    compiledFrom_ = text;
    return compiled_;
}

// Requests only wait in libwayland's buffer until this, a roundtrip or a dispatch writes them to
// the socket.
void WaylandConnection::flush() {
    wl_display_flush(display_);
}

// Blocks, and runs the event handlers while it waits, so members such as the stored keymap can
// change during the call.
bool WaylandConnection::roundtrip() {
    if (wl_display_roundtrip(display_) >= 0) return true;
    log().error(QStringLiteral("The Wayland connection failed (error %1)").arg(wl_display_get_error(display_)));
    return false;
}

// Called when the socket has something to read, as wl_display_dispatch would otherwise block the
// event loop until an event came.
void WaylandConnection::dispatch() {
    if (wl_display_dispatch(display_) < 0) {
        log().error(QStringLiteral("The Wayland connection failed (error %1)").arg(wl_display_get_error(display_)));
        // A broken connection can keep its socket readable, which would call this again and again.
        if (auto* notifier = findChild<QSocketNotifier*>()) notifier->setEnabled(false);
    }
}

}  // namespace corvane::platform::wayland
