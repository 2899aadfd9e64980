#pragma once

// What a person sees on the X screen: pixels grabbed from the root window
// (without a compositor, exactly what the server shows), a plain window of a
// known colour to put below the window under test, and a window's place as
// the X server has it.

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <QList>

#include <algorithm>
#include <cstdlib>

#include <xcb/xcb.h>

#include "platform/X11Connection.h"

namespace corvane::test {

// The screen's pixels in `area` (device-independent pixels at scale 1).
inline QImage grabScreen(const QRect& area) {
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

inline QColor screenPixel(const QPoint& point) { return grabScreen(QRect(point, QSize(1, 1))).pixelColor(0, 0); }

inline bool sameColour(const QColor& a, const QColor& b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// A window that fills the screen's free area with one colour: the "desktop"
// that transparent parts of a window above it must show.
class Backdrop : public QWidget {
public:
    static QColor colour() { return QColor(214, 120, 38); }
    Backdrop() {
        setWindowTitle(QStringLiteral("backdrop"));
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, colour());
        setPalette(p);
        setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    }
};

// Where the X server has `window`'s top-left corner, in root coordinates.
inline QPoint serverPosition(quint32 window) {
    auto* c = platform::X11Connection::connection();
    auto* reply = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, platform::X11Connection::rootWindow(), 0, 0), nullptr);
    if (!reply) return {};
    const QPoint at(reply->dst_x, reply->dst_y);
    std::free(reply);
    return at;
}

inline bool isViewable(quint32 window) {
    auto* c = platform::X11Connection::connection();
    auto* reply = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    if (!reply) return false;
    const bool viewable = reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

// Where the desktop's own panels (windows of the dock type in the window
// manager's client list) are, in root coordinates.
inline QList<QRect> desktopPanels() {
    auto* c = platform::X11Connection::connection();
    const xcb_window_t root = platform::X11Connection::rootWindow();
    const xcb_atom_t clients = platform::X11Connection::atom("_NET_CLIENT_LIST");
    const xcb_atom_t type = platform::X11Connection::atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dock = platform::X11Connection::atom("_NET_WM_WINDOW_TYPE_DOCK");
    QList<QRect> panels;
    auto* list = xcb_get_property_reply(c, xcb_get_property(c, 0, root, clients, XCB_ATOM_WINDOW, 0, 1024), nullptr);
    if (!list) return panels;
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
    for (int i = 0; i < xcb_get_property_value_length(list) / 4; ++i) {
        auto* types = xcb_get_property_reply(c, xcb_get_property(c, 0, windows[i], type, XCB_ATOM_ATOM, 0, 32), nullptr);
        if (!types) continue;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(types));
        const bool isDock = std::find(atoms, atoms + xcb_get_property_value_length(types) / 4, dock) !=
                            atoms + xcb_get_property_value_length(types) / 4;
        std::free(types);
        if (!isDock) continue;
        auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, windows[i]), nullptr);
        if (!geometry) continue;
        panels.append(QRect(serverPosition(windows[i]), QSize(geometry->width, geometry->height)));
        std::free(geometry);
    }
    std::free(list);
    return panels;
}

}  // namespace corvane::test
