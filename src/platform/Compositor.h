#pragma once

#include <QMargins>
#include <QRegion>

#include <optional>

namespace corvane::platform {

// True while a compositing manager runs on the X screen of the application
// (someone owns the selection _NET_WM_CM_S<screen>), so translucent windows
// show what lies behind them. False off X11 and on Qt's offscreen platform.
bool compositingManagerRunning();

// True while the compositor blurs what lies behind a window that asks for
// it (KWin's blur effect announces _KDE_NET_WM_BLUR_BEHIND_REGION on the
// root window while it is loaded). Asked of the X server on each call.
bool blurBehindOffered();

// Asks the compositor to blur what lies behind `region` of `window` (device
// pixels, window coordinates), or withdraws the request with nullopt. False
// without X11.
bool requestBlurBehind(quint32 window, const std::optional<QRegion>& region);

// Tells the window manager and the compositor that `window` draws its own
// frame: only the part inside `extents` (left, top, right, bottom, device
// pixels) is the window proper, the rest is the window's own drawing
// (_GTK_FRAME_EXTENTS). Compositors then draw no shadow of their own around
// the whole rectangle. False without X11.
bool setClientFrameExtents(quint32 window, const QMargins& extents);

}  // namespace corvane::platform
