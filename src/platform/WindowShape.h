#pragma once

#include <QRegion>

#include <optional>

namespace corvane::platform {

// The X input shape of a top-level window: the part of it that takes pointer
// input. Outside it, clicks go to whatever lies below the window.
class WindowShape {
public:
    // Sets the input shape of `window` to `region` (window coordinates in
    // device pixels). False without X11 or the SHAPE extension.
    static bool setInputRegion(quint32 window, const QRegion& region);
    // The window's current input shape; nullopt without X11.
    static std::optional<QRegion> inputRegion(quint32 window);
};

}  // namespace corvane::platform
