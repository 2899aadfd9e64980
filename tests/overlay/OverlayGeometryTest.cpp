#include <gtest/gtest.h>

#include "overlay/OverlayGeometry.h"

using namespace corvane;
using namespace corvane::overlay_geometry;

namespace {
// A 1600 x 1000 screen whose visible frame leaves a 25-point bar at the top.
const QRectF visible(0, 25, 1600, 975);
}  // namespace

TEST(OverlayGeometry, ResizeZonesOfA640By400Window) {
    // The table of the 640 x 400 example (slab top edge T = 280 in the
    // bottom-up form), converted to y-down view coordinates: y = 400 - y_up.
    const QSizeF view(640, 400);
    struct Case {
        double x, yUp;
        std::optional<ResizeZone> zone;
    };
    const Case cases[] = {
        {5, 140, ResizeZone::left},       {15, 140, std::nullopt},          {320, 286, ResizeZone::top},
        {320, 290, std::nullopt},         {10, 270, ResizeZone::topLeft},   {630, 10, ResizeZone::bottomRight},
        {-1, 140, ResizeZone::left},      {-3, 140, std::nullopt},          {635, 140, ResizeZone::right},
        {320, 3, ResizeZone::bottom},     {5, 5, ResizeZone::bottomLeft},   {630, 288, ResizeZone::topRight},
        {320, 140, std::nullopt},         {320, -1, ResizeZone::bottom},    {320, -3, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zoneAt(QPointF(c.x, 400 - c.yUp), view), c.zone) << c.x << "," << c.yUp;
}

TEST(OverlayGeometry, HandleRegionAndInputRegionFollowTheZones) {
    const QSize view(640, 400);
    const QRegion handles = handleRegion(view);
    for (int y = 100; y < 400; y += 3)
        for (int x = 0; x < 640; x += 7)
            EXPECT_EQ(handles.contains(QPoint(x, y)), zoneAt(QPointF(x, y), QSizeF(view)).has_value()) << x << "," << y;
    // The input shape: the slab and the 8-point handle band above it, never the rest of the band.
    const QRegion input = inputRegion(view);
    EXPECT_FALSE(input.contains(QPoint(320, 50)));
    EXPECT_FALSE(input.contains(QPoint(320, 111)));
    EXPECT_TRUE(input.contains(QPoint(320, 112)));
    EXPECT_TRUE(input.contains(QPoint(0, 399)));
    EXPECT_EQ(input.boundingRect(), QRect(0, 112, 640, 288));
}

TEST(OverlayGeometry, CursorRectsLieInsideTheSlab) {
    const auto rects = cursorRects(QSizeF(640, 400));
    ASSERT_EQ(rects.size(), 8);
    for (const auto& r : rects) {
        EXPECT_GE(r.rect.top(), 120) << int(r.zone);
        EXPECT_LE(r.rect.bottom(), 400) << int(r.zone);
        EXPECT_EQ(zoneAt(r.rect.center(), QSizeF(640, 400)), r.zone);
    }
    EXPECT_TRUE(cursorRects(QSizeF(30, 400)).isEmpty());
}

TEST(OverlayGeometry, ResizeDragsKeepLimitsAndEdges) {
    // Window 640 x 400 (slab 280) with its bottom 80 above the visible bottom.
    const QRectF initial(400, 1000 - 80 - 400, 640, 400);
    // Left edge 300 to the right: 380 wide, right edge fixed.
    QRectF f = resizedFrame(ResizeZone::left, initial, 300, 0, visible);
    EXPECT_EQ(f.width(), 380);
    EXPECT_EQ(f.right(), initial.right());
    // Left edge further: stops at the minimum width.
    f = resizedFrame(ResizeZone::left, initial, 500, 0, visible);
    EXPECT_EQ(f.width(), 380);
    EXPECT_EQ(f.right(), initial.right());
    // Right edge far right: at most 1000 wide and never past the visible frame.
    f = resizedFrame(ResizeZone::right, initial, 2000, 0, visible);
    EXPECT_EQ(f.left(), initial.left());
    EXPECT_LE(f.width(), 1000);
    EXPECT_LE(f.right(), visible.right());
    f = resizedFrame(ResizeZone::right, QRectF(100, 500, 640, 400), 2000, 0, visible);
    EXPECT_EQ(f.width(), 1000);
    EXPECT_EQ(f.left(), 100);
    // A narrow visible frame caps the width at its own width.
    f = resizedFrame(ResizeZone::right, QRectF(0, 100, 640, 400), 2000, 0, QRectF(0, 0, 800, 900));
    EXPECT_EQ(f.width(), 800);
}

TEST(OverlayGeometry, ResizeHeightLimits) {
    // Slab 200 (window 320) above the visible bottom.
    const QRectF initial(400, 500, 640, 320);
    ResizeLimits limits;
    limits.minSlabHeight = 160;
    // Top edge down by 100: stops at 160 with the bottom edge fixed.
    QRectF f = resizedFrame(ResizeZone::top, initial, 0, 100, visible, limits);
    EXPECT_EQ(f.height() - topInset, 160);
    EXPECT_EQ(f.bottom(), initial.bottom());
    // Bottom edge up by 100: same height, the slab's top edge fixed.
    f = resizedFrame(ResizeZone::bottom, initial, 0, -100, visible, limits);
    EXPECT_EQ(f.height() - topInset, 160);
    EXPECT_EQ(f.top() + topInset, initial.top() + topInset);
    // A visible frame 875 high: the slab is at most floor(875 * 0.8) = 700.
    const QRectF tall(0, 0, 1600, 875);
    f = resizedFrame(ResizeZone::top, QRectF(400, 300, 640, 400), 0, -2000, tall, limits);
    EXPECT_EQ(f.height() - topInset, 700);
    // The slab top never leaves the visible frame; the band may.
    f = resizedFrame(ResizeZone::top, QRectF(400, 200, 640, 400), 0, -290, tall, limits);
    EXPECT_GE(f.top() + topInset, tall.top());
    EXPECT_LT(f.top(), tall.top());
}

TEST(OverlayGeometry, PlacementClampAndHeightFollow) {
    // Bottom centre: slab bottom 80 above the visible bottom, centred.
    const QRectF placed = placeAtBottomCenter(QRectF(0, 0, 640, 280), visible);
    EXPECT_EQ(placed, QRectF(480, 1000 - 80 - 280, 640, 280));
    // A slab dragged off the right edge keeps exactly 80 of it inside.
    const QRectF off(1590, 500, 640, 280);
    EXPECT_EQ(clampToVisibleFrame(off, visible).left(), 1600 - 80);
    // Off the left: 80 of the slab's width stay.
    EXPECT_EQ(clampToVisibleFrame(QRectF(-700, 500, 640, 280), visible).right(), 80);
    // The band may leave the top; the slab may not (80 of it stay).
    EXPECT_EQ(clampToVisibleFrame(QRectF(400, -100, 640, 280), visible), QRectF(400, -100, 640, 280));
    const QRectF high = clampToVisibleFrame(QRectF(400, -400, 640, 280), visible);
    EXPECT_EQ(high.top() + topInset + 160, visible.top() + 80);
    // Below the bottom: 80 of the slab's height stay.
    const QRectF low = clampToVisibleFrame(QRectF(400, 990, 640, 280), visible);
    EXPECT_EQ(low.top() + topInset, visible.bottom() - 80);

    // Height reports: 300.6 against a 420 window changes nothing; 301.2 gives 421, bottom kept.
    const QRectF window(100, 400, 640, 420);
    EXPECT_FALSE(frameForSlabHeight(window, 300.6));
    const auto grown = frameForSlabHeight(window, 301.2);
    ASSERT_TRUE(grown);
    EXPECT_EQ(grown->height(), 421);
    EXPECT_EQ(grown->bottom(), window.bottom());

    EXPECT_EQ(maxSlabHeight(QRectF(0, 0, 1600, 875)), 700);
    EXPECT_EQ(maxSlabHeight(std::nullopt), 480);
    EXPECT_EQ(slabRect(QRectF(10, 20, 640, 400)), QRectF(10, 140, 640, 280));
}

TEST(OverlayGeometry, ScreenChoice) {
    const QList<QRectF> frames{QRectF(0, 0, 1600, 1000), QRectF(1600, 0, 1280, 800)};
    EXPECT_EQ(screenIndexForPoint(frames, QPointF(2000, 300), 0), 1);
    EXPECT_EQ(screenIndexForPoint(frames, QPointF(-50, 300), 1), 1);
    EXPECT_EQ(screenIndexForPoint(frames, QPointF(-50, 300), std::nullopt), 0);
    EXPECT_EQ(screenIndexForPoint({}, QPointF(0, 0), std::nullopt), std::nullopt);
    // Clamping uses the screen holding the slab's centre, then one it meets.
    EXPECT_EQ(clampScreenIndex(frames, QRectF(1700, 300, 640, 280), 0), 1);
    EXPECT_EQ(clampScreenIndex(frames, QRectF(1500, 700, 640, 400), 1), 0);
    EXPECT_EQ(clampScreenIndex(frames, QRectF(5000, 5000, 640, 400), 1), 1);
}
