#include "platform/Compositor.h"

#include "platform/X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace corvane::platform {

namespace {

// Follows the owner of _NET_WM_CM_S<screen> from the X server's own notices,
// so painting and shaping can ask on every frame without a round trip. Asked
// once, when first needed; after that only XFixes' selection notices change
// the answer (a compositor that starts, quits or crashes). It also counts
// the changes of owner of that selection and of WM_S<screen>, the window
// manager's: what was read of the window manager holds until the count moves.
class CompositorWatch final : public QAbstractNativeEventFilter {
public:
    explicit CompositorWatch(xcb_connection_t* c) : c_(c) {
        const xcb_setup_t* setup = xcb_get_setup(c);
        xcb_screen_iterator_t roots = xcb_setup_roots_iterator(setup);
        int screen = 0;
        // The default screen is the one named in DISPLAY (":0.1" -> 1).
        const QByteArray display = qgetenv("DISPLAY");
        if (const int dot = display.lastIndexOf('.'); dot > display.lastIndexOf(':')) screen = display.mid(dot + 1).toInt();
        if (screen < 0 || screen >= roots.rem) screen = 0;
        for (int i = 0; i < screen; ++i) xcb_screen_next(&roots);
        if (!roots.rem) return;
        const xcb_window_t root = roots.data->root;

        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
        const QByteArray wmName = "WM_S" + QByteArray::number(screen);
        const auto atomCookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.constData());
        const auto wmAtomCookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(wmName.size()), wmName.constData());
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
        const bool canWatch = xfixes && xfixes->present;
        xcb_xfixes_query_version_cookie_t versionCookie{};
        if (canWatch) versionCookie = xcb_xfixes_query_version(c, 5, 0);
        XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(c, atomCookie, nullptr));
        XcbReply<xcb_intern_atom_reply_t> wmAtom(xcb_intern_atom_reply(c, wmAtomCookie, nullptr));
        if (canWatch) std::free(xcb_xfixes_query_version_reply(c, versionCookie, nullptr));
        if (!atom || atom->atom == XCB_ATOM_NONE) return;
        selection_ = atom->atom;
        if (canWatch) {
            // Watched before the owner is read: a change in between still
            // arrives as a notice.
            notifyEvent_ = uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
            constexpr uint32_t changes = XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                         XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                         XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE;
            xcb_xfixes_select_selection_input(c, root, selection_, changes);
            if (wmAtom && wmAtom->atom != XCB_ATOM_NONE) {
                wmSelection_ = wmAtom->atom;
                xcb_xfixes_select_selection_input(c, root, wmSelection_, changes);
            }
            QCoreApplication::instance()->installNativeEventFilter(this);
        }
        running_ = readOwner();
    }

    // Without XFixes, the owner is read on each question.
    bool running() { return notifyEvent_ ? running_ : readOwner(); }

    // Whether changes() follows the window manager and the compositor.
    bool followsChanges() const { return notifyEvent_ && wmSelection_ != XCB_ATOM_NONE; }
    quint64 changes() const { return changes_; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (!notifyEvent_ || type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != notifyEvent_) return false;
        auto* notice = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
        if (notice->selection != selection_ && notice->selection != wmSelection_) return false;
        ++changes_;
        if (notice->selection == selection_)
            running_ = notice->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notice->owner != XCB_WINDOW_NONE;
        return false;
    }

private:
    bool readOwner() const {
        if (selection_ == XCB_ATOM_NONE) return false;
        XcbReply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection_), nullptr));
        return owner && owner->owner != XCB_WINDOW_NONE;
    }

    xcb_connection_t* c_;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t wmSelection_ = XCB_ATOM_NONE;
    uint8_t notifyEvent_ = 0;
    bool running_ = false;
    quint64 changes_ = 0;
};

CompositorWatch* compositorWatch() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return nullptr;
    // The application's one X connection lives as long as the application.
    static CompositorWatch* watch = new CompositorWatch(x11->connection());
    return watch;
}

}  // namespace

bool compositingManagerRunning() {
    CompositorWatch* watch = compositorWatch();
    return watch && watch->running();
}

namespace {
constexpr const char* blurRegionName = "_KDE_NET_WM_BLUR_BEHIND_REGION";

// Whether the root announces the blur effect: read once, then kept until the
// X server reports a change of that property on the root, or a compositor
// or window manager comes or goes. Shaping a panel asks on each show.
class BlurWatch final : public QAbstractNativeEventFilter {
public:
    BlurWatch(xcb_connection_t* c, xcb_window_t root, xcb_atom_t blur) : c_(c), root_(root), blur_(blur) {
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr));
        if (!attributes) return;
        // The root's property changes reach this connection (Qt asks for them
        // too); whatever else it gets from the root stays as it is.
        if (!(attributes->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE)) {
            const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        }
        QCoreApplication::instance()->installNativeEventFilter(this);
        follows_ = true;
    }

    bool offered(CompositorWatch* compositor) {
        const bool followed = follows_ && compositor && compositor->followsChanges();
        const quint64 changes = compositor ? compositor->changes() : 0;
        if (followed && known_ && known_->first == changes) return known_->second;
        // Read after the last notice was seen: a change from here on comes
        // as a notice of its own.
        known_.reset();
        const bool announced = readAnnounced();
        if (followed) known_ = std::pair{changes, announced};
        return announced;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        auto* notice = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if (notice->window == root_ && notice->atom == blur_) known_.reset();
        return false;
    }

private:
    bool readAnnounced() const {
        XcbReply<xcb_list_properties_reply_t> listed(xcb_list_properties_reply(c_, xcb_list_properties(c_, root_), nullptr));
        if (!listed) return false;
        const xcb_atom_t* atoms = xcb_list_properties_atoms(listed.get());
        const int count = xcb_list_properties_atoms_length(listed.get());
        return std::find(atoms, atoms + count, blur_) != atoms + count;
    }

    xcb_connection_t* c_;
    xcb_window_t root_;
    xcb_atom_t blur_;
    bool follows_ = false;
    std::optional<std::pair<quint64, bool>> known_;
};

}  // namespace

bool blurBehindOffered() {
    if (!compositingManagerRunning()) return false;
    xcb_connection_t* c = X11Connection::connection();
    const xcb_atom_t blur = X11Connection::atom(blurRegionName);
    if (!c || blur == XCB_ATOM_NONE) return false;
    // The application's one X connection lives as long as the application.
    static BlurWatch* watch = new BlurWatch(c, X11Connection::rootWindow(), blur);
    return watch->offered(compositorWatch());
}

bool requestBlurBehind(quint32 window, const std::optional<QRegion>& region) {
    xcb_connection_t* c = X11Connection::connection();
    const xcb_atom_t blur = X11Connection::atom(blurRegionName);
    if (!c || !window || blur == XCB_ATOM_NONE) return false;
    if (!region) {
        xcb_delete_property(c, window, blur);
        return true;
    }
    // x, y, width, height of each rectangle; no rectangles at all would
    // mean the whole window.
    std::vector<quint32> values;
    for (const QRect& r : *region) values.insert(values.end(), {quint32(r.x()), quint32(r.y()), quint32(r.width()), quint32(r.height())});
    if (values.empty()) {
        xcb_delete_property(c, window, blur);
        return true;
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, blur, XCB_ATOM_CARDINAL, 32, quint32(values.size()), values.data());
    return true;
}

bool setClientFrameExtents(quint32 window, const QMargins& extents) {
    xcb_connection_t* c = X11Connection::connection();
    const xcb_atom_t property = X11Connection::atom("_GTK_FRAME_EXTENTS");
    if (!c || !window || property == XCB_ATOM_NONE) return false;
    // The order the property keeps: left, right, top, bottom.
    const quint32 values[] = {quint32(std::max(0, extents.left())), quint32(std::max(0, extents.right())),
                              quint32(std::max(0, extents.top())), quint32(std::max(0, extents.bottom()))};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_CARDINAL, 32, 4, values);
    return true;
}

bool clientFrameExtentsWanted() {
    if (!X11Connection::isAvailable()) return true;
    // The answer read of a window manager that has named itself holds until
    // a window manager or compositor comes or goes. (A window manager names
    // itself a moment after it takes its selection: until then it is asked
    // again each time.)
    CompositorWatch* watch = compositorWatch();
    static std::optional<std::pair<quint64, bool>> known;
    if (known && watch && watch->followsChanges() && known->first == watch->changes()) return known->second;
    known.reset();
    const quint64 changes = watch ? watch->changes() : 0;
    const xcb_window_t root = X11Connection::rootWindow();
    const auto check = X11Connection::cardinal(root, X11Connection::atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (!check || *check == XCB_WINDOW_NONE) return true;
    const auto name = X11Connection::property(*check, X11Connection::atom("_NET_WM_NAME"), X11Connection::atom("UTF8_STRING"));
    if (!name) return true;
    // Mutter names itself "GNOME Shell" under the shell, "Mutter" alone.
    const QByteArray wm = name->trimmed();
    const bool wanted = wm != "KWin" && wm != "GNOME Shell" && !wm.startsWith("Mutter");
    known = std::pair{changes, wanted};
    return wanted;
}

namespace {
// The window's frame: its ancestor just below the root.
xcb_window_t frameOf(xcb_connection_t* c, xcb_window_t window) {
    xcb_window_t frame = window;
    for (int depth = 0; depth < 8; ++depth) {
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, frame), nullptr));
        if (!tree) return XCB_WINDOW_NONE;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) break;
        frame = tree->parent;
    }
    return frame;
}
}  // namespace

bool restateFullOpacity(quint32 window) {
    xcb_connection_t* c = X11Connection::connection();
    const xcb_atom_t property = X11Connection::atom("_NET_WM_WINDOW_OPACITY");
    if (!c || !window || property == XCB_ATOM_NONE) return false;
    const xcb_window_t frame = frameOf(c, window);
    if (frame == XCB_WINDOW_NONE) return false;
    // Only once the compositor follows the frame's properties, which it
    // starts to do when it takes the mapped frame in.
    XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, frame), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
        !(attributes->all_event_masks & XCB_EVENT_MASK_PROPERTY_CHANGE))
        return false;
    // Taken away first: the window manager copies a value to the frame
    // only when it changes, and the window may have it from an earlier show.
    xcb_delete_property(c, window, property);
    const quint32 opaque = 0xffffffff;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_CARDINAL, 32, 1, &opaque);
    xcb_flush(c);
    return true;
}

bool redrawOnceFrameOpaque(quint32 window) {
    xcb_connection_t* c = X11Connection::connection();
    const xcb_atom_t property = X11Connection::atom("_NET_WM_WINDOW_OPACITY");
    if (!c || !window || property == XCB_ATOM_NONE) return false;
    const xcb_window_t frame = frameOf(c, window);
    if (frame == XCB_WINDOW_NONE || frame == window) return false;
    if (X11Connection::cardinal(frame, property, XCB_ATOM_CARDINAL) != 0xffffffffu) return false;
    const xcb_window_t root = X11Connection::rootWindow();
    XcbReply<xcb_get_geometry_reply_t> screen(xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr));
    if (!screen) return false;
    // An exposure of the whole root, as the X server would send it: the
    // compositor draws the screen again, and nothing else changes.
    xcb_expose_event_t expose{};
    expose.response_type = XCB_EXPOSE;
    expose.window = root;
    expose.width = screen->width;
    expose.height = screen->height;
    char event[32] = {};
    static_assert(sizeof(expose) <= sizeof(event));
    std::memcpy(event, &expose, sizeof(expose));
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_EXPOSURE, event);
    xcb_flush(c);
    return true;
}

}  // namespace corvane::platform
