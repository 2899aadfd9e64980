#pragma once

#include <QRegion>

#include <optional>

namespace corvane::platform {

// The X shapes of a top-level window. The input shape is the part of it that
// takes pointer input (outside it, clicks go to whatever lies below); the
// bounding shape is the part that is drawn at all (outside it the desktop
// below shows, with or without a compositing manager).
class WindowShape {
public:
    // Sets the input shape of `window` to `region` (window coordinates in
    // device pixels). False without X11 or the SHAPE extension.
    static bool setInputRegion(quint32 window, const QRegion& region);
    // The window's current input shape; nullopt without X11.
    static std::optional<QRegion> inputRegion(quint32 window);

    // Sets the bounding shape of `window` to `region` (device pixels), or
    // back to the whole window with nullopt. False without X11 or SHAPE.
    static bool setBoundingRegion(quint32 window, const std::optional<QRegion>& region);
    // The window's current bounding shape (the whole window when unshaped).
    static std::optional<QRegion> boundingRegion(quint32 window);
};

}  // namespace corvane::platform
