// The overlay panel on a real X display with a window manager: its input
// shape leaves the band above the slab click-through and follows the height.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "overlay/OverlayChime.h"
#include "overlay/OverlayPanel.h"
#include "overlay/OverlayView.h"
#include "overlay/OverlayWindowController.h"
#include "overlay/TipWindowController.h"
#include "platform/WindowShape.h"

using namespace corvane;

TEST(OverlayX11, InputShapeLeavesTheBandClickThrough) {
    OverlayChime::instance().setOutputEnabled(false);
    OverlayWindowController controller;
    controller.showOverlay(new OverlayViewModel(QStringLiteral("text")), [](const QString&) {}, [] {}, [] {}, [] {}, [] {});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.panel()));
    const quint32 window = quint32(controller.panel()->winId());
    std::optional<QRegion> shape;
    ASSERT_TRUE(test::waitUntil([&] {
        shape = platform::WindowShape::inputRegion(window);
        return shape && !shape->isEmpty() && !shape->contains(QPoint(320, 20));
    }));
    const int height = controller.panel()->height();
    EXPECT_FALSE(shape->contains(QPoint(320, 20)));  // the band
    EXPECT_FALSE(shape->contains(QPoint(320, 111)));
    EXPECT_TRUE(shape->contains(QPoint(320, 112)));  // the handle band over the slab's top edge
    EXPECT_TRUE(shape->contains(QPoint(320, height - 1)));

    // It follows the height of the content.
    controller.currentModel()->setImproveStage(OverlayViewModel::ImproveStage::refining());
    ASSERT_TRUE(test::waitUntil([&] { return controller.panel()->height() == 228 + 120; }));
    EXPECT_TRUE(test::waitUntil([&] {
        shape = platform::WindowShape::inputRegion(window);
        return shape && shape->boundingRect() == QRect(0, 112, 640, 228 + 8);
    }));
    controller.hideOverlay();
}

TEST(OverlayX11, TipPillTakesNoClicksAndNoKeyboard) {
    TipWindowController tip;
    tip.showTip(QStringLiteral("text.cursor"), QStringLiteral("Highlight text in the terminal first, then try again"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tip.panel()));
    std::optional<QRegion> shape;
    // An empty input shape: every click goes to the window below.
    EXPECT_TRUE(test::waitUntil([&] {
        shape = platform::WindowShape::inputRegion(quint32(tip.panel()->winId()));
        return shape && shape->isEmpty();
    }));
    QApplication::processEvents();
    EXPECT_FALSE(tip.panel()->isActiveWindow());
    tip.dismiss();
}
