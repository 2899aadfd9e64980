#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace corvane::screen_fit {

// What a window gets on a screen: its frame (the client area, without the
// window manager's decoration) and the smallest size it may be made.
struct Fit {
    QRect frame;
    QSize minimum;
};

// Fits a window that asks for `wanted` and at least `minimum` (client sizes)
// into the free area `available` of its screen, with `decoration` the window
// manager's frame around it: as large as wanted where there is room, never
// larger than the free area (its minimum yields first), and moved so that the
// decoration too lies inside the free area. `frame` is where the window
// would go; an empty one is centred.
Fit fit(QSize wanted, QSize minimum, const QRect& available, const QMargins& decoration, const QRect& frame = {});

// The screen a window opening now belongs on: the one with the pointer, else
// the primary screen.
QScreen* screenForNewWindow();

// Applies fit() to the top-level `window` on `screen` (the window's own
// screen when null), with the decoration it has, or a guess when it has none
// yet. Its content scrolls below the minimum it asked for.
void fitWindow(QWidget* window, QSize wanted, QSize minimum, QScreen* screen = nullptr);

}  // namespace corvane::screen_fit
