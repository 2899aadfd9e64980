/*
 * Writes window manager properties on top-level windows with raw xcb requests, and corrects a
 * window's mapped state when it disagrees with what the program wants. The methods that write
 * return false without a connection or for window 0, and flush whatever they queued, since xcb
 * sends nothing by itself until its buffer fills. MapStateGuard sees X events as Qt receives them
 * and asks its predicate anew at each relevant one instead of remembering a state. A true result
 * does not mean that the window manager has acted on the change.
 */
#include "platform/WindowHints.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>

#include <cstring>

#include "platform/X11Connection.h"

namespace corvane::platform {
namespace {

constexpr quint32 allDesktops = 0xFFFFFFFF;
// WM_SIZE_HINTS flags (ICCCM 4.1.2.3).
constexpr quint32 userPosition = 1;
constexpr quint32 programPosition = 4;
// Counted in 32-bit words; sizeHints multiplies by 4 to ask for 72 bytes.
constexpr int sizeHintsWords = 18;

// Asks the window manager for a change. The event goes to the root window with the substructure
// masks because the window manager is the client that selects redirection there.
void sendToRoot(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, quint32 d0, quint32 d1, quint32 d2) {
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = d0;
    message.data.data32[1] = d1;
    message.data.data32[2] = d2;
    message.data.data32[3] = 1;  // source: a normal application
    xcb_send_event(c, 0, X11Connection::rootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
}

// A property that cannot be read gives an empty list, and a tail shorter than 4 bytes is ignored.
QList<xcb_atom_t> atomList(xcb_window_t window, xcb_atom_t property) {
    QList<xcb_atom_t> atoms;
    const auto bytes = X11Connection::property(window, property, XCB_ATOM_ATOM);
    if (!bytes) return atoms;
    for (qsizetype i = 0; i + 4 <= bytes->size(); i += 4) {
        xcb_atom_t a;
        std::memcpy(&a, bytes->constData() + i, 4);
        atoms << a;
    }
    return atoms;
}

// A returned list has at least one word, the flags, so callers may index [0] unchecked. A property
// shorter than the full structure is accepted with the words it has.
std::optional<QList<quint32>> sizeHints(xcb_window_t window) {
    const auto bytes = X11Connection::property(window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, sizeHintsWords * 4);
    if (!bytes || bytes->size() < 4) return std::nullopt;
    QList<quint32> words(bytes->size() / 4);
    std::memcpy(words.data(), bytes->constData(), size_t(words.size()) * 4);
    return words;
}

// True when `event` says the window manager has withdrawn `window`: its
// WM_STATE gone or set to Withdrawn (ICCCM 4.1.4).
bool isWithdrawal(xcb_window_t window, const xcb_property_notify_event_t* event) {
    const xcb_atom_t wmState = X11Connection::atom("WM_STATE");
    // Checked first, so that the property is read back from the server only for this window's own
    // WM_STATE.
    if (event->window != window || event->atom != wmState) return false;
    if (event->state == XCB_PROPERTY_DELETE) return true;
    // The property's type is the WM_STATE atom as well, hence the same atom twice. State 0 is
    // Withdrawn.
    return X11Connection::cardinal(window, wmState, wmState) == std::optional<quint32>(0);
}

}  // namespace

bool WindowHints::setOnAllDesktops(quint32 window, bool mapped) {
    auto* c = X11Connection::connection();
    if (!c || !window) return false;
    const xcb_atom_t desktop = X11Connection::atom("_NET_WM_DESKTOP");
    const xcb_atom_t state = X11Connection::atom("_NET_WM_STATE");
    const xcb_atom_t sticky = X11Connection::atom("_NET_WM_STATE_STICKY");
    // Once a window is mapped these properties are the window manager's to change, so it gets
    // messages. Before that there is nothing to ask: the properties are written directly, for it
    // to read when it takes the window in.
    if (mapped) {
        sendToRoot(c, window, desktop, allDesktops, 0, 0);
        sendToRoot(c, window, state, 1 /* add */, sticky, 0);
    } else {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
        // Qt keeps the states it finds when it maps the window.
        QList<xcb_atom_t> states = atomList(window, state);
        // The replace writes the whole list, so the states already there are sent along with the
        // sticky one, which is added only once.
        if (!states.contains(sticky)) {
            states << sticky;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, quint32(states.size()),
                                states.constData());
        }
    }
    xcb_flush(c);
    return true;
}

bool WindowHints::isOnAllDesktops(quint32 window) {
    // The desktop number is what counts; window managers without a sticky
    // state (openbox) drop that one.
    return X11Connection::cardinal(window, X11Connection::atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL) == allDesktops;
}

bool WindowHints::markPositionAsProgramChosen(quint32 window) {
    auto* c = X11Connection::connection();
    if (!c || !window) return false;
    auto words = sizeHints(window);
    if (!words) return false;
    // Without the user bit the hints stay untouched, and the program bit is not added. Otherwise
    // one bit is exchanged for the other: flags 17 (16 + 1) become 20 (16 + 4).
    if (!((*words)[0] & userPosition)) return true;
    (*words)[0] = ((*words)[0] & ~userPosition) | programPosition;
    // All words that were read go back, so sizes and the other hints survive the replace.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                        quint32(words->size()), words->constData());
    xcb_flush(c);
    return true;
}

std::optional<bool> WindowHints::hasUserPosition(quint32 window) {
    const auto words = sizeHints(window);
    if (!words) return std::nullopt;
    return ((*words)[0] & userPosition) != 0;
}

bool WindowHints::clearTransientFor(quint32 window) {
    auto* c = X11Connection::connection();
    if (!c || !window) return false;
    xcb_delete_property(c, window, XCB_ATOM_WM_TRANSIENT_FOR);
    xcb_flush(c);
    return true;
}

// `hidden` is called from the event filter for as long as the guard lives, so whatever it captures
// must live that long too. For window 0 or without X11 no filter is installed.
MapStateGuard::MapStateGuard(quint32 window, std::function<bool()> hidden) : window_(window), hidden_(std::move(hidden)) {
    if (window_ && X11Connection::isAvailable()) QCoreApplication::instance()->installNativeEventFilter(this);
}

MapStateGuard::~MapStateGuard() {
    // The application object may be gone before the guard is. Removing a filter that was not
    // installed does nothing.
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Returns false on every path, so Qt still handles each event itself, including those acted on
// here.
bool MapStateGuard::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    auto* c = X11Connection::connection();
    // The top bit marks events sent by another client. Masking it treats both kinds alike: a sent
    // MapNotify, 147, becomes 19.
    switch (event->response_type & 0x7f) {
    case XCB_MAP_NOTIFY: {
        const auto* mapped = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        if (mapped->window != window_ || !hidden_()) return false;
        // The unmap takes the window off the screen; the synthetic event then tells the window
        // manager that this is a withdrawal, even if it sees no real UnmapNotify.
        xcb_unmap_window(c, window_);
        // Withdrawn, as ICCCM asks: a synthetic UnmapNotify to the root.
        xcb_unmap_notify_event_t withdrawn;
        std::memset(&withdrawn, 0, sizeof withdrawn);
        withdrawn.response_type = XCB_UNMAP_NOTIFY;
        withdrawn.event = X11Connection::rootWindow();
        withdrawn.window = window_;
        withdrawn.from_configure = 0;
        xcb_send_event(c, 0, X11Connection::rootWindow(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&withdrawn));
        break;
    }
    case XCB_PROPERTY_NOTIFY:
        // Mapped once more, the window is the window manager's to take in as
        // for any show (a map of a window it has taken in already is nothing).
        if (hidden_() || !isWithdrawal(window_, reinterpret_cast<const xcb_property_notify_event_t*>(event))) return false;
        // This does not feed itself: when the window manager then sets WM_STATE to something other
        // than Withdrawn, isWithdrawal rejects that notice.
        xcb_map_window(c, window_);
        break;
    default: return false;
    }
    // Reached only after one of the two corrections has queued requests; other events have
    // returned by now.
    xcb_flush(c);
    return false;
}

}  // namespace corvane::platform
