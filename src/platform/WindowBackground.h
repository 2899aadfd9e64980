#pragma once

#include <QImage>

namespace corvane::platform {

// The picture the X server fills a window with wherever it becomes visible
// before its client has drawn there: set ahead of a map, the window's first
// pixels are on the screen as soon as it is mapped, without waiting for the
// client to hear of the exposure and paint.
class WindowBackground {
public:
    // Makes `picture` (the window's size in device pixels, premultiplied
    // ARGB) the background of `window`. False without X11, or when the
    // window's depth or the server's pixel layout takes no such picture.
    static bool setPicture(quint32 window, const QImage& picture);
    // No background again: uncovered parts keep what lay there until the
    // client draws them (what Qt asks for). Nothing without X11.
    static void clear(quint32 window);
};

}  // namespace corvane::platform
