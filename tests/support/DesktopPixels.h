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

// Where the X server has `window` and its size, in root coordinates, read in
// one moment: the server is held while both are asked, so a window moved and
// resized in one go is never seen half-way (as two separate reads can).
inline QRect serverFrame(quint32 window) {
    auto* c = platform::X11Connection::connection();
    xcb_grab_server(c);
    const auto geometryCookie = xcb_get_geometry(c, window);
    const auto placeCookie = xcb_translate_coordinates(c, window, platform::X11Connection::rootWindow(), 0, 0);
    xcb_ungrab_server(c);
    auto* geometry = xcb_get_geometry_reply(c, geometryCookie, nullptr);
    auto* place = xcb_translate_coordinates_reply(c, placeCookie, nullptr);
    const QRect frame = geometry && place ? QRect(place->dst_x, place->dst_y, geometry->width, geometry->height) : QRect();
    std::free(geometry);
    std::free(place);
    return frame;
}

inline bool isViewable(quint32 window) {
    auto* c = platform::X11Connection::connection();
    auto* reply = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    if (!reply) return false;
    const bool viewable = reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

}  // namespace corvane::test
