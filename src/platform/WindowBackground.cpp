#include "platform/WindowBackground.h"

#include <xcb/xcb.h>

#include <algorithm>

#include "platform/X11Connection.h"

namespace corvane::platform {

namespace {

// The depth of `window`, asked once per window: it never changes.
uint8_t depthOf(xcb_connection_t* c, xcb_window_t window) {
    static xcb_window_t known = XCB_WINDOW_NONE;
    static uint8_t depth = 0;
    if (window != known) {
        XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
        if (!geometry) return 0;
        known = window;
        depth = geometry->depth;
    }
    return depth;
}

// True when the server lays out pixels of `depth` as 32-bit words in this
// machine's byte order, as QImage's 32-bit formats are.
bool takesQImageWords(xcb_connection_t* c, uint8_t depth) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const bool lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    if (lsbFirst != (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)) return false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth) return it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    return false;
}

}  // namespace

bool WindowBackground::setPicture(quint32 window, const QImage& picture) {
    xcb_connection_t* c = X11Connection::connection();
    if (!c || !window || picture.isNull()) return false;
    const uint8_t depth = depthOf(c, window);
    if ((depth != 32 && depth != 24) || !takesQImageWords(c, depth)) return false;
    // A window without alpha shows the colour words as they are.
    const QImage words = picture.convertToFormat(depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const int width = words.width();
    const int height = words.height();
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, depth, pixmap, window, uint16_t(width), uint16_t(height));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // In bands that each fit one request.
    const uint32_t requestBytes = xcb_get_maximum_request_length(c) * 4;
    const int rowBytes = width * 4;
    const int rowsPerBand = std::max(1, int((requestBytes - 64) / uint32_t(rowBytes)));
    for (int y = 0; y < height; y += rowsPerBand) {
        const int rows = std::min(rowsPerBand, height - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(width), uint16_t(rows), 0, int16_t(y), 0, depth,
                      uint32_t(rows * rowBytes), words.constScanLine(y));
    }
    xcb_free_gc(c, gc);
    const uint32_t background = pixmap;
    xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXMAP, &background);
    // The window keeps the picture as long as it is its background.
    xcb_free_pixmap(c, pixmap);
    xcb_flush(c);
    return true;
}

void WindowBackground::clear(quint32 window) {
    xcb_connection_t* c = X11Connection::connection();
    if (!c || !window) return;
    const uint32_t none = XCB_BACK_PIXMAP_NONE;
    xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXMAP, &none);
    xcb_flush(c);
}

}  // namespace corvane::platform
