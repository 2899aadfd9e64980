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
// root window while it is loaded). Read once and kept until the X server
// reports that announcement changed, or a compositor came or went.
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

// False under a window manager that takes _GTK_FRAME_EXTENTS as the frame it
// must keep in place (KWin, Mutter): when the extents change it keeps the
// part inside them where it was and moves and resizes the window around it,
// whatever size and position the window asked for. A window whose drawn part
// grows or shrinks there ends up cut to a strip. Those window managers draw
// no shadow around an undecorated window with alpha, so nothing needs the
// extents there. True elsewhere, and without a window manager.
bool clientFrameExtentsWanted();

// Says again, once `window` is on the screen, that it is a wholly opaque
// window (_NET_WM_WINDOW_OPACITY at its full value, which the window manager
// copies to its frame). xcompmgr works out a window's shadow when the window
// manager first places the frame, before the frame is mapped and before it
// has looked at the frame's alpha, and keeps that shadow: a dark rectangle
// behind every see-through part. A change of this property makes it look
// again, and a window with alpha then has none. False, with nothing done,
// until the compositor follows the properties of the window's mapped frame
// (it starts to when it takes the frame in, a moment after the frame is
// mapped), and without X11.
bool restateFullOpacity(quint32 window);

// xcompmgr drops that shadow once told the opacity again, but redraws only
// the window's own rectangle: what it had drawn of the shadow around the
// window stays on the screen until something else there is drawn again.
// Once the window manager has copied the full opacity to the window's frame
// (and so the compositor has heard of it), asks the compositor to draw the
// whole screen again, with the exposure of the root an X server would send.
// False, with nothing sent, until the frame has that value, and without X11.
bool redrawOnceFrameOpaque(quint32 window);

}  // namespace corvane::platform
