// The overlay panel on a real X display with a window manager: its input
// shape leaves the band above the slab click-through and follows the height,
// and a cancel gives the keyboard back to the application that had it.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "TargetAppProcess.h"
#include "overlay/OverlayChime.h"
#include "overlay/OverlayPanel.h"
#include "overlay/OverlayView.h"
#include "overlay/OverlayWindowController.h"
#include "overlay/TipWindowController.h"
#include "platform/WindowShape.h"
#include "platform/Workspace.h"

using namespace corvane;

namespace {

quint32 frontmostWindow() {
    const auto app = platform::Workspace::frontmostApplication();
    return app ? app->window : 0;
}

}  // namespace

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

TEST(OverlayX11, CancelGivesTheKeyboardBackToTheTarget) {
    OverlayChime::instance().setOutputEnabled(false);
    test::TargetAppProcess target;
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(target.activate());
    ASSERT_EQ(frontmostWindow(), target.window());

    OverlayWindowController controller;
    int cancels = 0;
    controller.showOverlay(
        new OverlayViewModel(QStringLiteral("text")), [](const QString&) {},
        [&] {
            ++cancels;
            controller.hideOverlay();
        },
        [] {}, [] {}, [] {});
    const quint32 panel = quint32(controller.panel()->winId());
    ASSERT_TRUE(test::waitUntil([&] { return frontmostWindow() == panel && controller.panel()->isActiveWindow(); }))
        << "the panel did not get the keyboard";

    // Another window takes the keyboard for a moment, then the panel again:
    // left to itself the window manager would now fall back to that window.
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.resize(200, 120);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    platform::Workspace::activate(quint32(other.winId()));
    ASSERT_TRUE(test::waitUntil([&] { return frontmostWindow() == quint32(other.winId()); }));
    platform::Workspace::activate(panel);
    ASSERT_TRUE(test::waitUntil([&] { return frontmostWindow() == panel && controller.panel()->isActiveWindow(); }));

    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : controller.panel(), Qt::Key_Escape);
    // Escape plays the exit animation first; the cancel follows it.
    ASSERT_TRUE(test::waitUntil([&] { return cancels == 1; }));
    // The keyboard goes back to the window that had it before the panel showed.
    EXPECT_TRUE(test::waitUntil([&] { return frontmostWindow() == target.window(); }))
        << "focus went to " << frontmostWindow() << ", not the target " << target.window();
    EXPECT_FALSE(controller.panel()->isVisible());
    EXPECT_EQ(cancels, 1);
}
