/*
 * Supplies the colours, outlines and easing curve that components ask for while painting. Colour
 * functions are given the scheme and work out their result on each call, so nothing here has to be
 * refreshed when the scheme changes. The outlines are built corner by corner from Bezier segments,
 * with a plain capsule for radii too large for that. The animation switch is the one piece of
 * state kept here, shared by the whole process.
 */
#include "design/Theme.h"

#include <algorithm>

#include "design/Appearance.h"

namespace corvane::theme {
namespace {

bool gAnimations = true;

// Bezier handles of a continuous corner, as multiples of its radius, walking
// from where the straight edge ends to the corner's middle and on.
constexpr qreal kReach = 1.52866483;

// Appends the straight edge leading to the corner and then the corner itself, so the path must
// already stand at the end of the previous corner. With r at 0 or below it just runs to the sharp
// point.
void addCorner(QPainterPath& path, const QPointF& corner, const QPointF& alongIn, const QPointF& alongOut,
               qreal r) {
    // alongIn: unit vector pointing from the corner back along the incoming edge;
    // alongOut: unit vector pointing from the corner along the outgoing edge.
    auto at = [&](qreal in, qreal out) { return corner + alongIn * (in * r) + alongOut * (out * r); };
    if (r <= 0) {
        path.lineTo(corner);
        return;
    }
    path.lineTo(at(kReach, 0));
    // Three segments, where the third mirrors the first and the middle one is symmetric about the
    // diagonal. Changing a number means changing its mirror too, or the corner becomes lopsided.
    path.cubicTo(at(1.08849299, 0), at(0.86840701, 0), at(0.63149399, 0.07491100));
    path.cubicTo(at(0.37282401, 0.16905001), at(0.16905001, 0.37282401), at(0.07491100, 0.63149399));
    path.cubicTo(at(0, 0.86840701), at(0, 1.08849299), at(0, kReach));
}

}  // namespace

ColorScheme currentScheme() { return Appearance::instance().scheme(); }

QColor white(qreal opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }
QColor black(qreal opacity) { return QColor::fromRgbF(0, 0, 0, static_cast<float>(opacity)); }

QColor neutral(ColorScheme scheme, qreal darkWhite, qreal lightBlack) {
    return scheme == ColorScheme::Dark ? white(darkWhite) : black(lightBlack);
}

// Opacity 0.5 on a colour whose alpha is already 0.5 gives 0.25.
QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QColor mix(const QColor& from, const QColor& to, qreal t) {
    if (t <= 0) return from;
    if (t >= 1) return to;
    const qreal a = from.alphaF() + (to.alphaF() - from.alphaF()) * t;
    // Two fully clear ends would lead to a division by zero below.
    if (a <= 0) return QColor(0, 0, 0, 0);
    // Weighs each channel by its alpha, blends, then divides by the blended alpha. Opaque red
    // towards clear black at t = 0.5 gives (1 + (0 - 1) * 0.5) / 0.5 = 1, so the red stays full
    // and only the alpha drops to 0.5.
    auto channel = [&](qreal f, qreal g) {
        return (f * from.alphaF() + (g * to.alphaF() - f * from.alphaF()) * t) / a;
    };
    return QColor::fromRgbF(static_cast<float>(channel(from.redF(), to.redF())),
                            static_cast<float>(channel(from.greenF(), to.greenF())),
                            static_cast<float>(channel(from.blueF(), to.blueF())), static_cast<float>(a));
}

QColor primary(ColorScheme scheme) { return scheme == ColorScheme::Dark ? white(0.85) : black(0.85); }
// Light: black at 0.58 rather than the 0.50 that reads at under 4.5:1 on the
// window's light greys.
QColor secondary(ColorScheme scheme) { return scheme == ColorScheme::Dark ? white(0.55) : black(0.58); }
QColor tertiary(ColorScheme scheme) { return scheme == ColorScheme::Dark ? white(0.25) : black(0.26); }
QColor accent(ColorScheme scheme) {
    return scheme == ColorScheme::Dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
}
QColor systemGreen(ColorScheme scheme) {
    return scheme == ColorScheme::Dark ? QColor(48, 209, 88) : QColor(52, 199, 89);
}
QColor systemOrange() { return QColor(255, 159, 10); }
QColor systemRed(ColorScheme scheme) {
    return scheme == ColorScheme::Dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
}

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius) {
    return continuousRoundedRect(rect, radius, radius, radius, radius);
}

QPainterPath continuousRoundedRect(const QRectF& rect, qreal tl, qreal tr, qreal br, qreal bl) {
    QPainterPath path;
    if (rect.isEmpty()) return path;
    const qreal half = std::min(rect.width(), rect.height()) / 2.0;
    const qreal largest = std::max({tl, tr, br, bl});
    // Only a uniform radius turns into a capsule; with mixed radii, large ones are shrunk by fit()
    // instead.
    if (largest >= half && tl == tr && tr == br && br == bl) return capsule(rect);
    // Continuous corners reach further along the edges than circular ones; shrink
    // radii that would not fit.
    auto fit = [&](qreal r) { return std::clamp(r, 0.0, half / kReach); };
    // In a rectangle 40 high, half is 20 and the limit about 13.08, so a radius of 16 is cut to
    // that. Two neighbouring corners then meet at the middle of an edge at most, and a negative
    // radius becomes 0.
    tl = fit(tl);
    tr = fit(tr);
    br = fit(br);
    bl = fit(bl);
    const QPointF right(1, 0), left(-1, 0), down(0, 1), up(0, -1);
    // Starts where the top-left corner will end, then goes clockwise. Each corner's outgoing
    // direction must lead to the next corner, because addCorner draws the edge between them.
    path.moveTo(rect.left() + tl * kReach, rect.top());
    addCorner(path, rect.topRight(), left, down, tr);
    addCorner(path, rect.bottomRight(), up, left, br);
    addCorner(path, rect.bottomLeft(), right, up, bl);
    addCorner(path, rect.topLeft(), down, right, tl);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    const qreal r = std::min(rect.width(), rect.height()) / 2.0;
    path.addRoundedRect(rect, r, r);
    return path;
}

QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // These are the control points of the CSS ease-out curve: a quick start that slows to a stop.
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

bool animationsEnabled() { return gAnimations; }
void setAnimationsEnabled(bool enabled) { gAnimations = enabled; }

}  // namespace corvane::theme
