/*
 * Sizes and places a window so that it fits, decoration included, in a screen's free area. The
 * arithmetic in fit is free of widgets; fitWindow collects its inputs from the window and applies
 * the result.
 */
#include "design/ScreenFit.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace corvane::screen_fit {

namespace {
// A title bar and thin borders, for a window not yet decorated.
const QMargins typicalDecoration(4, 32, 4, 4);
}  // namespace

Fit fit(QSize wanted, QSize minimum, const QRect& available, const QMargins& decoration, const QRect& frame) {
    // The space left for the content: 1000 by 800 with margins of 4, 32, 4, 4 leaves 992 by 764.
    // It stays at least 1 by 1.
    const QSize room(std::max(1, available.width() - decoration.left() - decoration.right()),
                     std::max(1, available.height() - decoration.top() - decoration.bottom()));
    Fit result;
    result.minimum = minimum.boundedTo(room);
    // Room has the last word, over both the wanted size and the minimum.
    const QSize size = wanted.expandedTo(result.minimum).boundedTo(room);
    QRect placed(frame.isEmpty() ? QPoint() : frame.topLeft(), size);
    if (frame.isEmpty()) placed.moveCenter(available.center());
    // The decorated frame inside the free area.
    const int left = available.left() + decoration.left();
    const int top = available.top() + decoration.top();
    // The size never exceeds the room, so the upper limit is not below the lower one, as
    // std::clamp requires.
    placed.moveLeft(std::clamp(placed.left(), left, left + room.width() - size.width()));
    placed.moveTop(std::clamp(placed.top(), top, top + room.height() - size.height()));
    result.frame = placed;
    return result;
}

QScreen* screenForNewWindow() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

void fitWindow(QWidget* window, QSize wanted, QSize minimum, QScreen* screen) {
    if (!screen) screen = window->screen();
    if (!screen) return;
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    QMargins decoration(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    // Equal frame and content rectangles on a window that is not frameless mean its borders are
    // not known yet.
    if (decoration.isNull() && !window->windowFlags().testFlag(Qt::FramelessWindowHint)) decoration = typicalDecoration;
    // A window already positioned keeps its place as far as it fits; otherwise it is centred.
    const QRect current = window->testAttribute(Qt::WA_Moved) ? inner : QRect();
    const Fit f = fit(wanted, minimum, screen->availableGeometry(), decoration, current);
    // Comes first, since a larger earlier minimum would hold back the new geometry.
    window->setMinimumSize(f.minimum);
    window->setGeometry(f.frame);
}

}  // namespace corvane::screen_fit
