#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QRegion>

#include <optional>

namespace corvane {

// The eight resize handles of the slab.
enum class ResizeZone { top, bottom, left, right, topLeft, topRight, bottomLeft, bottomRight };

// Pure geometry of the overlay panel and its slab, in Qt's coordinates
// (y grows downwards, a rectangle's origin is its top-left corner).
//
// The rules were first written for a y-up screen space whose rectangles grow
// from their bottom-left corner. Each function below converts its inputs once
// into that space (flipUp: y' = -y, so a y-down rectangle (x, y, w, h) becomes
// the y-up rectangle (x, -(y + h), w, h) and a downward mouse delta dy becomes
// -dy), applies the rule as written, and converts the result back with the
// same flip. Nothing else in the overlay converts coordinates.
namespace overlay_geometry {

// The transparent band above the slab: window height = slab height + this.
inline constexpr double topInset = 120;
// The slab's corner radius.
inline constexpr double slabCornerRadius = 24;
// The panel's first frame height (slab 160).
inline constexpr double initialWindowHeight = 280;
inline constexpr double initialWidth = 640;
// Resize handle constants.
inline constexpr double edgeMargin = 8;
inline constexpr double cornerMargin = 20;
inline constexpr double minWidth = 380;
inline constexpr double minSlabHeight = 160;
inline constexpr double maxWidth = 1000;
inline constexpr double maxHeightFraction = 0.8;
// How far the slab rises above the bottom of the visible frame.
inline constexpr double bottomOffset = 80;
// What stays of the slab on screen after a move.
inline constexpr double keepOnScreen = 80;

// The slab part of a window frame: the frame without its top band.
QRectF slabRect(const QRectF& windowFrame);

// The screen whose frame holds `point` (first in order), else `primary`, else
// the first; nullopt with no screens. Returns an index into `screenFrames`.
std::optional<int> screenIndexForPoint(const QList<QRectF>& screenFrames, const QPointF& point, std::optional<int> primary);

// floor(0.8 x visible height); 480 with no screen.
double maxSlabHeight(const std::optional<QRectF>& visibleFrame);

// The window moved (size kept) so its slab's bottom edge sits 80 above the
// bottom of the visible frame, centred horizontally.
QRectF placeAtBottomCenter(const QRectF& windowFrame, const QRectF& visibleFrame);

// Chooses the screen for clamping: the first whose frame holds the slab's
// centre, else the first that meets the slab, else `primary`.
std::optional<int> clampScreenIndex(const QList<QRectF>& screenFrames, const QRectF& windowFrame, std::optional<int> primary);

// Moves the frame so at least 80 of the slab's width and height lie inside
// the visible frame; the band above may leave it. The size never changes.
QRectF clampToVisibleFrame(const QRectF& windowFrame, const QRectF& visibleFrame);

// The window frame after the content reports slab height `h`: bottom edge
// kept, height floor(h) + band; nullopt when the change is under 1 point.
std::optional<QRectF> frameForSlabHeight(const QRectF& windowFrame, double h);

// The handle under `point` (view coordinates of a view covering the whole
// window, `viewSize` its size); nullopt when the point belongs to the slab.
std::optional<ResizeZone> zoneAt(const QPointF& point, const QSizeF& viewSize);

struct ResizeLimits {
    double minWidth = overlay_geometry::minWidth;
    double minSlabHeight = overlay_geometry::minSlabHeight;
    double maxWidth = overlay_geometry::maxWidth;
    double maxHeightFraction = overlay_geometry::maxHeightFraction;
};

// The window frame for a drag in `zone` by the mouse delta (dx, dy) (y-down)
// from `initial`, within `bounds` (the visible frame; nullopt = the initial
// frame itself) and the limits.
QRectF resizedFrame(ResizeZone zone, const QRectF& initial, double dx, double dy,
                    const std::optional<QRectF>& bounds, const ResizeLimits& limits = {});

struct CursorRect {
    QRectF rect;  // view coordinates
    ResizeZone zone;
};
// The cursor areas of the handles (inside the slab); empty when the slab is
// too small for them.
QList<CursorRect> cursorRects(const QSizeF& viewSize);

// Where the handle view claims the mouse: every point zoneAt() names.
QRegion handleRegion(const QSize& viewSize);

// The part of the window that takes mouse input: the slab and the handle band
// just above it. The transparent band lets clicks through to what is below.
QRegion inputRegion(const QSize& windowSize);

}  // namespace overlay_geometry
}  // namespace corvane
