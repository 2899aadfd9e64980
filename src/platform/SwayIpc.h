#pragma once

#include <QByteArray>
#include <QPoint>
#include <QtGlobal>

namespace corvane::platform::sway_ipc {

// sway's own IPC (the socket named by $SWAYSOCK), for what only sway can do:
// it floats and centres an XWayland tool window wherever the window asks to
// be, but moves it where its IPC says.

// Runs one sway command (as `swaymsg` takes it); true when sway reports it
// done. False without sway or when sway refused it.
bool run(const QByteArray& command);

// Moves the X window `window`, floating under sway, so that its top-left
// corner is at `topLeft` in the desktop's coordinates.
bool moveWindow(quint32 window, QPoint topLeft);

}  // namespace corvane::platform::sway_ipc
