#pragma once

namespace corvane::platform {

// True while a compositing manager runs on the X screen of the application
// (someone owns the selection _NET_WM_CM_S<screen>), so translucent windows
// show what lies behind them. False off X11 and on Qt's offscreen platform.
bool compositingManagerRunning();

}  // namespace corvane::platform
