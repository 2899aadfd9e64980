#pragma once

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <xcb/xcb.h>

namespace corvane::platform {

// An xcb reply (or event), freed with it.
struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

// Access to the X server through Qt's own connection. Every call is safe
// without X11 (offscreen or Wayland): it then answers "nothing".
class X11Connection {
public:
    // Qt's connection, or nullptr when the application does not run on X11.
    static xcb_connection_t* connection();
    static bool isAvailable() { return connection() != nullptr; }
    static xcb_window_t rootWindow();

    // Interned atom (cached per name); XCB_ATOM_NONE when it cannot be had.
    static xcb_atom_t atom(const char* name);
    // Interns the names not yet cached, all in one round trip.
    static void internAtoms(std::initializer_list<const char*> names);

    // A window property's raw bytes, or nothing when it is absent.
    static std::optional<QByteArray> property(xcb_window_t window, xcb_atom_t property,
                                              xcb_atom_t type = XCB_ATOM_ANY, quint32 maxBytes = 65536);
    // Several properties of one window in one round trip, answered in the
    // order asked, each as property() would answer it.
    struct PropertyRequest {
        xcb_atom_t property = XCB_ATOM_NONE;
        xcb_atom_t type = XCB_ATOM_ANY;
        quint32 maxBytes = 65536;
    };
    static std::vector<std::optional<QByteArray>> properties(xcb_window_t window, std::span<const PropertyRequest> requests);
    // The first 32-bit value of a CARDINAL/WINDOW property.
    static std::optional<quint32> cardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
    // The same, from a property's bytes already read.
    static std::optional<quint32> cardinalOf(const std::optional<QByteArray>& bytes);

    // Round trip to the server: everything sent before has been handled.
    static void sync();
    static void flush();
};

}  // namespace corvane::platform
