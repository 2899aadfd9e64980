// The overlay panel and the tip pill on a desktop whose compositor draws
// shadows (xcompmgr -c, picom, xfwm4), run by scripts/desktop-session.sh:
// over a light and over a dark page, the screen outside the slab (and the
// pill) is exactly the screen without them: no shadow or band around the
// parts that are not drawn, no square corners behind the round ones; the fill
// is the same over both pages, so no page reads through the text. Where the
// compositor offers blur behind, the slab asks for it over its own shape.
// Pictures of each go to $QUILLORY_GALLERY_DIR when set.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <optional>

#include <gtest/gtest.h>

#include "CompositedScreen.h"
#include "QtTestSupport.h"
#include "design/FloatingWindowTraits.h"
#include "overlay/OverlayChime.h"
#include "overlay/OverlayGeometry.h"
#include "overlay/OverlayPanel.h"
#include "overlay/OverlayStyle.h"
#include "overlay/OverlayView.h"
#include "overlay/OverlayWindowController.h"
#include "overlay/TipPillView.h"
#include "overlay/TipWindowController.h"
#include "platform/Compositor.h"
#include "platform/X11Connection.h"

using namespace corvane;
using namespace corvane::test;

namespace {

class OverlayCompositor : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::compositingManagerRunning()) GTEST_SKIP() << "no compositing manager runs on this desktop";
        if (!qFuzzyCompare(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.0)) GTEST_SKIP() << "checked at scale 1";
        OverlayChime::instance().setOutputEnabled(false);
    }
};

// Shows a panel and waits until its window is on the X server where the
// controller put it; that place, or nothing. Pressed right after the
// readying, as here, the panel takes over the readying's window and is placed
// only once the window manager has mapped it, a moment after the window is
// first exposed; and a window manager's late report of the window's earlier
// place can still reach Qt after that.
std::optional<QRect> showPanel(OverlayWindowController& controller) {
    std::optional<QRect> placed;
    QObject::connect(&controller, &OverlayWindowController::shown, &controller,
                     [&] { placed = controller.panel()->geometry(); }, Qt::SingleShotConnection);
    controller.showOverlay(
        new OverlayViewModel(QStringLiteral("text")), [](const QString&) {}, [&controller] { controller.hideOverlay(); }, [] {},
        [] {}, [] {});
    if (!test::waitUntil([&] { return placed.has_value(); }, 5000) || !QTest::qWaitForWindowExposed(controller.panel()) ||
        !controller.hostingView())
        return std::nullopt;
    const quint32 window = quint32(controller.panel()->winId());
    if (!test::waitUntil([&] { return test::serverFrame(window) == *placed && controller.panel()->geometry() == *placed; }, 5000))
        return std::nullopt;
    return placed;
}

TEST_F(OverlayCompositor, OnlyTheSlabIsDrawnAndItsFillHidesThePage) {
    QColor fillOver[2];
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(look(dark));
        BusyPage page(dark);
        ASSERT_TRUE(showPage(page));
        QCursor::setPos(page.geometry().center());
        const QImage screenBefore = test::grabScreen(QGuiApplication::primaryScreen()->geometry());
        OverlayWindowController controller;
        // As the app does at start, before the first press.
        controller.warmUp();
        const std::optional<QRect> placed = showPanel(controller);
        ASSERT_TRUE(placed.has_value()) << "the panel never stood where it was placed";
        controller.hostingView()->finishAnimations();
        const QRect frame = *placed;
        const QRect grabbed = aroundWindow(frame, page);
        ASSERT_TRUE(waitUntilDrawn(screenBefore, grabbed)) << "the compositor never drew the window";
        const QRect slab = controller.hostingView()->slabFrame().translated(
            controller.hostingView()->mapTo(controller.panel(), QPoint()) + frame.topLeft() - grabbed.topLeft());
        const QPainterPath slabPath = overlay_style::roundedRect(QRectF(slab), overlay_geometry::slabCornerRadius);
        // Inside the slab, below its rows and away from its edge.
        const QPoint fillPoint(slab.center().x(), slab.bottom() - 14);
        // The fill is opaque: once the compositor has drawn the panel as it
        // is now (its entry done), the screen there is the panel's own
        // drawing. (One pixel of it would not do: the light fill is the
        // light page's colour.)
        if (!platform::blurBehindOffered()) {
            ASSERT_TRUE(waitUntilShowing(controller.panel(), grabbed));
        }
        const QImage with = settledScreen(grabbed);
        fillOver[dark] = with.pixelColor(fillPoint);
        controller.hideOverlay();
        ASSERT_TRUE(test::waitUntil([&] { return !test::isViewable(quint32(controller.panel()->winId())); }));
        const QImage without = screenWithoutWindow(screenBefore, with, grabbed);
        if (const QString path = galleryPath(QStringLiteral("overlay-%1").arg(QLatin1String(look(dark)))); !path.isEmpty())
            with.save(path);

        const Difference outside = differenceOutside(without, with, touched(slabPath));
        EXPECT_EQ(outside.count, 0) << "around the slab:" << outside.where.toStdString();
        EXPECT_GT(differenceOutside(without, with, QRegion()).count, slab.width() * slab.height() / 2) << "no slab drawn";
    }
    // Unless the compositor blurs behind it, the fill is the same over both pages.
    if (!platform::blurBehindOffered()) {
        EXPECT_TRUE(test::sameColour(fillOver[0], fillOver[1], 2))
            << "the page shows through the fill: " << fillOver[0].name().toStdString() << " over light, "
            << fillOver[1].name().toStdString() << " over dark";
    }
}

TEST_F(OverlayCompositor, OnlyThePillIsDrawn) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(look(dark));
        BusyPage page(dark);
        ASSERT_TRUE(showPage(page));
        const QImage screenBefore = test::grabScreen(QGuiApplication::primaryScreen()->geometry());
        TipWindowController tip;
        tip.showTip(QStringLiteral("text.cursor"), QStringLiteral("Highlight text first"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tip.panel()));
        ASSERT_TRUE(test::waitUntil([&] { return tip.pill() && tip.pill()->offsetY() == 0; }));
        const QRect frame = tip.panel()->geometry();
        const QRect grabbed = aroundWindow(frame, page);
        ASSERT_TRUE(waitUntilDrawn(screenBefore, grabbed)) << "the compositor never drew the window";
        if (!platform::blurBehindOffered()) {
            ASSERT_TRUE(waitUntilShowing(tip.panel(), grabbed));
        }
        const QImage with = settledScreen(grabbed, 10);
        ASSERT_TRUE(tip.panel()->isVisible()) << "the tip went before its picture was taken";
        const QPoint pillAt = tip.pill()->mapTo(tip.panel(), QPoint()) + frame.topLeft() - grabbed.topLeft();
        const QPainterPath pill = overlay_style::capsule(tip.pill()->shownPillRect()).translated(pillAt);
        tip.dismiss();
        ASSERT_TRUE(test::waitUntil([&] { return !test::isViewable(quint32(tip.panel()->winId())); }));
        const QImage without = screenWithoutWindow(screenBefore, with, grabbed);
        if (const QString path = galleryPath(QStringLiteral("tip-%1").arg(QLatin1String(look(dark)))); !path.isEmpty())
            with.save(path);
        const Difference outside = differenceOutside(without, with, touched(pill));
        EXPECT_EQ(outside.count, 0) << "around the pill:" << outside.where.toStdString();
        const QRectF box = pill.boundingRect();
        EXPECT_GT(differenceOutside(without, with, QRegion()).count, int(box.width() * box.height() / 3)) << "no pill drawn";
    }
}

// KWin's blur effect announces itself on the root window; here a stand-in
// does, over the desktop's own compositor.
class BlurAnnounced {
public:
    BlurAnnounced() {
        auto* c = platform::X11Connection::connection();
        const xcb_atom_t blur = platform::X11Connection::atom("_KDE_NET_WM_BLUR_BEHIND_REGION");
        const quint8 value = 0;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, platform::X11Connection::rootWindow(), blur, blur, 8, 1, &value);
        platform::X11Connection::sync();
        // The app hears of it from the X server's notice, as of KWin's.
        heard = test::waitUntil([] { return platform::blurBehindOffered(); });
    }
    ~BlurAnnounced() {
        xcb_delete_property(platform::X11Connection::connection(), platform::X11Connection::rootWindow(),
                            platform::X11Connection::atom("_KDE_NET_WM_BLUR_BEHIND_REGION"));
        platform::X11Connection::sync();
        test::waitUntil([] { return !platform::blurBehindOffered(); });
    }
    bool heard = false;
};

TEST_F(OverlayCompositor, WhereBlurIsOfferedTheSlabAsksForItAndOnlyThenLetsThePageThrough) {
    OverlayWindowController controller;
    controller.warmUp();
    const auto show = [&] { return showPanel(controller).has_value(); };
    const auto window = [&] { return quint32(controller.panel()->winId()); };
    const xcb_atom_t blur = platform::X11Connection::atom("_KDE_NET_WM_BLUR_BEHIND_REGION");

    // Not offered: no request, an opaque fill.
    ASSERT_TRUE(show());
    EXPECT_FALSE(platform::X11Connection::property(window(), blur).has_value());
    EXPECT_FALSE(FloatingWindowTraits::blursBehind(controller.panel()));
    controller.hideOverlay();

    BlurAnnounced announced;
    ASSERT_TRUE(announced.heard);
    ASSERT_TRUE(show());
    controller.hostingView()->finishAnimations();
    ASSERT_TRUE(test::waitUntil([&] { return platform::X11Connection::property(window(), blur).has_value(); }));
    // The request covers the slab and nothing above it.
    const QByteArray rects = *platform::X11Connection::property(window(), blur);
    ASSERT_GE(rects.size(), 16);
    ASSERT_EQ(rects.size() % 16, 0);
    QRegion asked;
    const auto* v = reinterpret_cast<const quint32*>(rects.constData());
    for (qsizetype i = 0; i + 3 < rects.size() / 4; i += 4) asked += QRect(int(v[i]), int(v[i + 1]), int(v[i + 2]), int(v[i + 3]));
    const QRect slab = controller.hostingView()->slabFrame().translated(controller.hostingView()->mapTo(controller.panel(), QPoint()));
    EXPECT_TRUE(asked.boundingRect().contains(slab.adjusted(1, 1, -1, -1))) << "the slab is not all blurred";
    EXPECT_GE(asked.boundingRect().top(), slab.top() - 1) << "the band above the slab is blurred too";
    EXPECT_TRUE(FloatingWindowTraits::blursBehind(controller.panel()));
    controller.hideOverlay();
}

// Readied at start, the panel's window goes through a show and a hide. The
// window manager takes it in and lets it go again: no window of ours stays
// mapped and unseen, where a click on the main window could hand it the
// keyboard (xfwm4 kept one that was hidden before it had mapped it).
TEST_F(OverlayCompositor, ReadyingLeavesNoWindowOnTheScreen) {
    // A race with the window manager: a few fresh panels, as a few launches.
    for (int launch = 0; launch < 3; ++launch) {
        SCOPED_TRACE(launch);
        OverlayWindowController controller;
        controller.prepare();
        const quint32 window = quint32(controller.panel()->winId());
        controller.warmUp();
        EXPECT_FALSE(controller.isShown());
        ASSERT_TRUE(test::waitUntil([&] { return !controller.panel()->isVisible(); }));
        ASSERT_TRUE(test::waitUntil([&] { return !test::isViewable(window); }, 5000)) << "the window manager kept it mapped";
        // And the first panel still shows.
        controller.showOverlay(
            new OverlayViewModel(QStringLiteral("text")), [](const QString&) {}, [&controller] { controller.hideOverlay(); },
            [] {}, [] {}, [] {});
        EXPECT_TRUE(QTest::qWaitForWindowExposed(controller.panel()));
        EXPECT_TRUE(test::waitUntil([&] { return test::isViewable(window); }));
        controller.hideOverlay();
    }
}

}  // namespace
