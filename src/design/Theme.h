#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QPainterPath>
#include <QRectF>

namespace corvane {

// The two looks every component is drawn in.
enum class ColorScheme { Light, Dark };

// Colours, shapes and motion shared by every component of the design system.
// Components call these while they paint, so a change of the colour scheme
// recolours open windows at once.
namespace theme {

// The scheme in force right now (see Appearance).
ColorScheme currentScheme();

QColor white(qreal opacity);
QColor black(qreal opacity);
// White at `darkWhite` in the dark scheme, black at `lightBlack` in the light one:
// the neutral fills and hairlines of buttons, cards and panels.
QColor neutral(ColorScheme scheme, qreal darkWhite, qreal lightBlack);
QColor withOpacity(QColor color, qreal opacity);  // multiplies the colour's own alpha
// Blends two colours (premultiplied, so a clear end fades without darkening).
QColor mix(const QColor& from, const QColor& to, qreal t);

// Text and symbol colours.
QColor primary(ColorScheme scheme);
QColor secondary(ColorScheme scheme);
QColor tertiary(ColorScheme scheme);
QColor accent(ColorScheme scheme);
QColor systemGreen(ColorScheme scheme);
QColor systemOrange();  // the refine badge's orange, the same in both schemes
// Failure texts and destructive actions.
QColor systemRed(ColorScheme scheme);

// Rounded rectangle with continuous (smoothed) corners. A radius of at least
// half the shorter side gives a capsule.
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);
// Per-corner radii, continuous corners; a radius of 0 gives a square corner.
QPainterPath continuousRoundedRect(const QRectF& rect, qreal topLeft, qreal topRight, qreal bottomRight,
                                   qreal bottomLeft);
QPainterPath capsule(const QRectF& rect);

// Motion: hover changes ease out over 0.12 s, press changes over 0.08 s.
inline constexpr int hoverAnimationMs = 120;
inline constexpr int pressAnimationMs = 80;
QEasingCurve easeOut();
// Off: every animation jumps to its end at once (tests, the gallery, reduced motion).
bool animationsEnabled();
void setAnimationsEnabled(bool enabled);

}  // namespace theme
}  // namespace corvane
