#include "platform/WindowShape.h"

#include <QGuiApplication>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace corvane::platform {

namespace {

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

bool hasShape(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shape_id);
    return ext && ext->present;
}

bool checked(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    xcb_generic_error_t* error = xcb_request_check(c, cookie);
    if (!error) return true;
    std::free(error);
    return false;
}

// `confirmed`: waits for the X server's answer (a round trip) to say whether
// the shape took; otherwise only sent.
bool setRegion(quint32 window, xcb_shape_kind_t kind, const QRegion& region, bool confirmed) {
    xcb_connection_t* c = connection();
    if (!c || !window || !hasShape(c)) return false;
    std::vector<xcb_rectangle_t> rects;
    for (const QRect& r : region)
        rects.push_back({qint16(r.x()), qint16(r.y()), quint16(r.width()), quint16(r.height())});
    if (!confirmed) {
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0, quint32(rects.size()), rects.data());
        xcb_flush(c);
        return true;
    }
    return checked(c, xcb_shape_rectangles_checked(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                                                   quint32(rects.size()), rects.data()));
}

std::optional<QRegion> region(quint32 window, xcb_shape_kind_t kind) {
    xcb_connection_t* c = connection();
    if (!c || !window || !hasShape(c)) return std::nullopt;
    auto cookie = xcb_shape_get_rectangles(c, window, kind);
    xcb_shape_get_rectangles_reply_t* reply = xcb_shape_get_rectangles_reply(c, cookie, nullptr);
    if (!reply) return std::nullopt;
    QRegion region;
    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply);
    const int n = xcb_shape_get_rectangles_rectangles_length(reply);
    for (int i = 0; i < n; ++i) region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    std::free(reply);
    return region;
}

}  // namespace

// Sent, not confirmed: it is set on every move and resize of a panel.
bool WindowShape::setInputRegion(quint32 window, const QRegion& region) {
    return setRegion(window, XCB_SHAPE_SK_INPUT, region, false);
}

std::optional<QRegion> WindowShape::inputRegion(quint32 window) { return region(window, XCB_SHAPE_SK_INPUT); }

bool WindowShape::setBoundingRegion(quint32 window, const std::optional<QRegion>& shape) {
    // A shape of nothing is confirmed: a window is mapped unseen only once it
    // surely has it.
    if (shape) return setRegion(window, XCB_SHAPE_SK_BOUNDING, *shape, shape->isEmpty());
    xcb_connection_t* c = connection();
    if (!c || !window || !hasShape(c)) return false;
    // No mask: the shape is the window's own rectangle again.
    return checked(c, xcb_shape_mask_checked(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window, 0, 0, XCB_PIXMAP_NONE));
}

std::optional<QRegion> WindowShape::boundingRegion(quint32 window) { return region(window, XCB_SHAPE_SK_BOUNDING); }

}  // namespace corvane::platform
