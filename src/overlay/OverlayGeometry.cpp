/*
 * Works out where the overlay window goes and how large it is, and which resize handle lies under
 * a point. No state is kept: results follow from the arguments and the header's constants. Size
 * and position rules look at the slab, so functions that return a window frame carry the band
 * along or add topInset back at the end. zoneAt, cursorRects and handleRegion describe the same
 * handles in three forms, so a change to one must be matched in the others.
 */
#include "overlay/OverlayGeometry.h"

#include <algorithm>
#include <cmath>

namespace corvane::overlay_geometry {
namespace {

// A rectangle in the y-up space: (left, bottom) is its origin.
struct UpRect {
    double left, bottom, width, height;
    double right() const { return left + width; }
    double top() const { return bottom + height; }
    double midX() const { return left + width / 2; }
};

// The one conversion: y' = -y.
UpRect flipUp(const QRectF& r) { return {r.x(), -(r.y() + r.height()), r.width(), r.height()}; }
QRectF flipDown(const UpRect& r) { return QRectF(r.left, -(r.bottom + r.height), r.width, r.height); }

}  // namespace

QRectF slabRect(const QRectF& windowFrame) {
    // y-up: same origin and width, height less the band.
    UpRect f = flipUp(windowFrame);
    // Only the height shrinks, so the bottom edge stays and the top edge comes down: a frame at y
    // 100, height 280, gives a slab at y 220, height 160.
    return flipDown({f.left, f.bottom, f.width, f.height - topInset});
}

std::optional<int> screenIndexForPoint(const QList<QRectF>& screenFrames, const QPointF& point, std::optional<int> primary) {
    for (int i = 0; i < screenFrames.size(); ++i)
        if (screenFrames[i].contains(point)) return i;
    if (primary && *primary >= 0 && *primary < screenFrames.size()) return primary;
    if (!screenFrames.isEmpty()) return 0;
    return std::nullopt;
}

double maxSlabHeight(const std::optional<QRectF>& visibleFrame) {
    if (!visibleFrame) return 480;
    return std::floor(maxHeightFraction * visibleFrame->height());
}

// With a visible frame of 1920 x 1080 at (0, 0), a 640 x 280 window gets left 960 - 320 = 640 and
// y-up bottom -1080 + 80 = -1000, which is y 720 in Qt's coordinates.
QRectF placeAtBottomCenter(const QRectF& windowFrame, const QRectF& visibleFrame) {
    UpRect f = flipUp(windowFrame);
    const UpRect v = flipUp(visibleFrame);
    f.left = v.midX() - f.width / 2;
    f.bottom = v.bottom + bottomOffset;
    return flipDown(f);
}

std::optional<int> clampScreenIndex(const QList<QRectF>& screenFrames, const QRectF& windowFrame, std::optional<int> primary) {
    const QRectF slab = slabRect(windowFrame);
    for (int i = 0; i < screenFrames.size(); ++i)
        if (screenFrames[i].contains(slab.center())) return i;
    for (int i = 0; i < screenFrames.size(); ++i)
        if (screenFrames[i].intersects(slab)) return i;
    if (primary && *primary >= 0 && *primary < screenFrames.size()) return primary;
    // Unlike screenIndexForPoint, this does not fall back to the first screen, so the caller must
    // handle having none.
    return std::nullopt;
}

QRectF clampToVisibleFrame(const QRectF& windowFrame, const QRectF& visibleFrame) {
    const UpRect slab = flipUp(slabRect(windowFrame));
    const UpRect v = flipUp(visibleFrame);
    // Each shift is just enough to bring keepOnScreen back inside, and stays 0 when that much is
    // there already: with the visible left edge at 0 and the slab's right edge at 50, dx is 30.
    double dx = 0;
    if (slab.right() < v.left + keepOnScreen) dx = v.left + keepOnScreen - slab.right();
    if (slab.left > v.right() - keepOnScreen) dx = v.right() - keepOnScreen - slab.left;
    double dy = 0;
    if (slab.top() < v.bottom + keepOnScreen) dy = v.bottom + keepOnScreen - slab.top();
    if (slab.bottom > v.top() - keepOnScreen) dy = v.top() - keepOnScreen - slab.bottom;
    UpRect f = flipUp(windowFrame);
    f.left += dx;
    f.bottom += dy;
    return flipDown(f);
}

std::optional<QRectF> frameForSlabHeight(const QRectF& windowFrame, double h) {
    const double target = std::floor(h);
    // Both heights are floored, so under 1 means equal: for a window 320 high, a report of 200.9
    // becomes 200 and changes nothing.
    if (std::abs(std::floor(windowFrame.height() - topInset) - target) < 1) return std::nullopt;
    // y-up: the origin (bottom-left) stays, so the top edge moves.
    UpRect f = flipUp(windowFrame);
    f.height = target + topInset;
    return flipDown(f);
}

std::optional<ResizeZone> zoneAt(const QPointF& point, const QSizeF& viewSize) {
    // View coordinates flipped within the view: origin at its bottom-left.
    const double x = point.x();
    const double y = viewSize.height() - point.y();
    const double W = viewSize.width();
    const double T = viewSize.height() - topInset;
    const double e = edgeMargin, c = cornerMargin;
    // A point may miss the left, right or bottom edge by 2 and still count. Above the slab the
    // reach is edgeMargin, which also cuts the top corners short there.
    if (x < -2 || x > W + 2 || y < -2 || y > T + e) return std::nullopt;
    // Corners come before edges because a point in a corner can pass an edge test too. In a 640 x
    // 280 view T is 160: (5, 125) has y 155 and gives topLeft, while (300, 125) gives top.
    if (std::abs(y - T) <= c && x <= c) return ResizeZone::topLeft;
    if (std::abs(y - T) <= c && x >= W - c) return ResizeZone::topRight;
    if (y <= c && x <= c) return ResizeZone::bottomLeft;
    if (y <= c && x >= W - c) return ResizeZone::bottomRight;
    if (std::abs(y - T) <= e) return ResizeZone::top;
    if (y <= e) return ResizeZone::bottom;
    if (x <= e) return ResizeZone::left;
    if (x >= W - e) return ResizeZone::right;
    return std::nullopt;
}

QRectF resizedFrame(ResizeZone zone, const QRectF& initial, double dx, double dy,
                    const std::optional<QRectF>& bounds, const ResizeLimits& limits) {
    const UpRect F = flipUp(initial);
    const UpRect V = flipUp(bounds.value_or(initial));
    const double dyUp = -dy;

    // From here to the return, top is the slab's top edge, so the height limits and the bounds
    // apply to the slab and the band may rise above the visible frame.
    double left = F.left, right = F.right(), bottom = F.bottom, top = F.top() - topInset;
    const bool movesLeft = zone == ResizeZone::left || zone == ResizeZone::topLeft || zone == ResizeZone::bottomLeft;
    const bool movesRight = zone == ResizeZone::right || zone == ResizeZone::topRight || zone == ResizeZone::bottomRight;
    const bool movesTop = zone == ResizeZone::top || zone == ResizeZone::topLeft || zone == ResizeZone::topRight;
    const bool movesBottom = zone == ResizeZone::bottom || zone == ResizeZone::bottomLeft || zone == ResizeZone::bottomRight;
    if (movesLeft) left += dx;
    if (movesRight) right += dx;
    if (movesTop) top += dyUp;
    if (movesBottom) bottom += dyUp;

    const double minW = limits.minWidth;
    const double maxW = std::min(limits.maxWidth, V.width);
    std::optional<double> widthLimit;
    if (right - left < minW) widthLimit = minW;
    else if (right - left > maxW) widthLimit = maxW;
    // The dragged edge gives way and the opposite one holds: with edges at 0 and 640, dragging
    // left by 400 leaves 240, so left becomes 640 - 380 = 260. A zone that moves neither side edge
    // adjusts the right one.
    if (widthLimit) {
        if (movesLeft) left = right - *widthLimit;
        else right = left + *widthLimit;
    }

    const double minH = limits.minSlabHeight;
    const double maxH = std::floor(V.height * limits.maxHeightFraction);
    std::optional<double> heightLimit;
    if (top - bottom < minH) heightLimit = minH;
    else if (top - bottom > maxH) heightLimit = maxH;
    if (heightLimit) {
        if (movesTop) top = bottom + *heightLimit;
        else bottom = top - *heightLimit;
    }

    // An edge past the bounds is cut back, not shifted, and the opposite edge moves only to keep
    // the minimum size: with bounds starting at 0, edges -30 and 350 become 0 and 380.
    if (left < V.left) {
        left = V.left;
        right = std::max(right, V.left + minW);
    }
    if (right > V.right()) {
        right = V.right();
        left = std::min(left, V.right() - minW);
    }
    if (bottom < V.bottom) {
        bottom = V.bottom;
        top = std::max(top, V.bottom + minH);
    }
    if (top > V.top()) {
        top = V.top();
        bottom = std::min(bottom, V.top() - minH);
    }
    return flipDown({left, bottom, right - left, (top - bottom) + topInset});
}

QList<CursorRect> cursorRects(const QSizeF& viewSize) {
    const double W = viewSize.width();
    const double H = viewSize.height();
    const double T = H - topInset;
    const double e = edgeMargin, c = cornerMargin;
    // The edge strips fill the gap between two corners, so a slab no larger than both corners
    // would give them no length or a negative one.
    if (!(W > 2 * c && T > 2 * c)) return {};
    // y-up rectangles inside the view, flipped within the view's height.
    auto down = [H](double x, double y, double w, double h) { return QRectF(x, H - (y + h), w, h); };
    return {
        {down(0, T - c, c, c), ResizeZone::topLeft},
        {down(W - c, T - c, c, c), ResizeZone::topRight},
        {down(0, 0, c, c), ResizeZone::bottomLeft},
        {down(W - c, 0, c, c), ResizeZone::bottomRight},
        {down(0, c, e, T - 2 * c), ResizeZone::left},
        {down(W - e, c, e, T - 2 * c), ResizeZone::right},
        {down(c, 0, W - 2 * c, e), ResizeZone::bottom},
        {down(c, T - e, W - 2 * c, e), ResizeZone::top},
    };
}

QRegion handleRegion(const QSize& viewSize) {
    const int W = viewSize.width();
    const int H = viewSize.height();
    const int top = int(topInset);  // the slab's top edge, y-down
    const int e = int(edgeMargin), c = int(cornerMargin);
    if (W <= 0 || H <= top) return {};
    QRegion r;
    // The extra 1 matches the inclusive comparisons in zoneAt: a reach of 8 on both sides of the
    // slab's top edge at 120 covers rows 112 to 128, which is 17 rows.
    r += QRect(0, top - e, W, 2 * e + 1);              // top band
    r += QRect(0, top - e, c + 1, e + c + 1);          // top-left corner
    r += QRect(W - c, top - e, c + 1, e + c + 1);      // top-right corner
    r += QRect(0, H - c, c + 1, c + 1);                // bottom-left corner
    r += QRect(W - c, H - c, c + 1, c + 1);            // bottom-right corner
    r += QRect(0, H - e, W, e + 1);                    // bottom band
    r += QRect(0, top - e, e + 1, H - top + e + 1);    // left band
    r += QRect(W - e, top - e, e + 1, H - top + e + 1);  // right band
    return r;
}

QRegion inputRegion(const QSize& windowSize) {
    const int top = int(topInset - edgeMargin);
    // A window that ends within the click-through band takes input over its whole area, since the
    // height computed below would be zero or negative.
    if (windowSize.height() <= top) return QRegion(QRect(QPoint(0, 0), windowSize));
    return QRegion(0, top, windowSize.width(), windowSize.height() - top);
}

}  // namespace corvane::overlay_geometry
