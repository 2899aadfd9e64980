// The feedback window on a real X display with a window manager: only its
// card is drawn without a compositor, it stays on every desktop, says what it
// is, and a close by the window manager drops it like its close button.
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include "DesktopPixels.h"
#include "Pauses.h"
#include "QtTestSupport.h"
#include "platform/Compositor.h"
#include "platform/WindowHints.h"
#include "platform/Workspace.h"
#include "shell/feedback/FeedbackPanel.h"
#include "shell/feedback/FeedbackView.h"
#include "shell/feedback/FeedbackWindowController.h"

using namespace corvane;

TEST(FeedbackWindowX11, OnlyTheCardIsDrawnAndTheWindowSaysWhatItIs) {
    if (platform::compositingManagerRunning()) GTEST_SKIP() << "a compositing manager runs";
    test::Backdrop backdrop;
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));

    FeedbackWindowController controller;
    controller.show(FeedbackMode::support);
    FeedbackPanel* panel = controller.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Contact Support \u2014 Quillory"));
    EXPECT_TRUE(platform::WindowHints::isOnAllDesktops(quint32(panel->winId())));

    const QPoint at = panel->mapToGlobal(QPoint(0, 0));
    // The frame around the card and the card's rounded corners show the desktop.
    const QPoint see[] = {{5, 5}, {236, 10}, {466, 366}, {37, 37}, {434, 334}};
    const QPoint card[] = {{236, 60}, {60, 300}};
    EXPECT_TRUE(test::waitUntil([&] {
        for (const QPoint& p : see)
            if (!test::sameColour(test::screenPixel(at + p), test::Backdrop::colour())) return false;
        for (const QPoint& p : card)
            if (test::sameColour(test::screenPixel(at + p), test::Backdrop::colour(), 10)) return false;
        return true;
    })) << "the frame is " << test::screenPixel(at + QPoint(5, 5)).name().toStdString();
    for (const QPoint& p : card) EXPECT_GT(test::screenPixel(at + p).lightness(), 40) << p.x() << "," << p.y();
    controller.close();
}

TEST(FeedbackWindowX11, AltF4ClosesItLikeItsCloseButton) {
    FeedbackWindowController controller;
    controller.show(FeedbackMode::feedback);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    const quint32 panel = quint32(controller.window()->winId());
    // Both Qt and the window manager see the panel as the active window.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto front = platform::Workspace::frontmostApplication();
        return controller.window()->isActiveWindow() && front && front->window == panel;
    }));
    // Held as long as a person holds it.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("alt+F4")});
    test::personPause(150);
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("alt+F4")});
    EXPECT_TRUE(test::waitUntil([&] { return controller.window() == nullptr; }))
        << "active window " << (platform::Workspace::frontmostApplication() ? platform::Workspace::frontmostApplication()->window : 0)
        << ", the panel " << panel;
    // The next show builds a fresh panel.
    controller.show(FeedbackMode::feedback);
    ASSERT_NE(controller.window(), nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    controller.close();
}
