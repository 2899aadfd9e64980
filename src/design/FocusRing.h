#pragma once

#include <QColor>
#include <QPainterPath>

#include "design/Theme.h"

class QAbstractButton;
class QKeyEvent;
class QPainter;
class QWidget;

namespace corvane {

// The keyboard focus ring every control of the design system draws, and the
// keys that press a focused button. A control paints its ring last, along the
// inside of its own outline, so the ring never spills into a neighbour and is
// never clipped by a scroll area.
namespace focusRing {

inline constexpr qreal width = 2.5;
inline constexpr qreal separatorWidth = 1.5;

// The ring's colour: the accent, strong enough to read on glass and on the
// window background in both schemes.
QColor color(ColorScheme scheme);
// The line inside the ring, in the window's background colour.
QColor separator(ColorScheme scheme);
// Makes `widget` remember how it got the focus: the ring shows when the
// keyboard brought it there (Tab, Shift+Tab, a shortcut), not when code or a
// click did (a click on a control that has the focus puts its ring away); a
// window coming back to the front keeps what its widget showed.
void track(QWidget* widget);
// True while `widget` holds the keyboard focus that the keyboard gave it.
bool shows(const QWidget* widget);
// True when the keyboard gave `widget` the focus it holds in its window,
// whether or not that window is in front: its ring shows once it is.
bool showsInItsWindow(const QWidget* widget);
// Draws the ring along the inside of `shape` when `widget` shows one.
void paint(QPainter& painter, const QWidget* widget, const QPainterPath& shape);
// For a control whose children cover it (a button made of a filled panel):
// draws its ring above those children, along a rounded rectangle of
// `radius` over the whole control.
void paintAboveChildren(QWidget* widget, qreal radius);
// Gives `widget` the focus with its ring showing: where a window or a step
// opens on the control that takes the next key.
void focusWithRing(QWidget* widget);
// Return and Enter (without Ctrl, Alt or Super) press a focused button, as
// in the desktop's own dialogs; true when the key was used.
bool pressOnReturn(QAbstractButton* button, QKeyEvent* event);

}  // namespace focusRing
}  // namespace corvane
