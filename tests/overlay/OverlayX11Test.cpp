// The overlay panel and the tip on a real X display with a window manager:
// the input shape leaves the band above the slab click-through and follows
// the height; a cancel, also a close by the window manager, gives the
// keyboard back; the panel opens where it is placed unless the user dragged
// it; without a compositor only the slab and the pill are drawn; a panel's
// first frame is on the screen as its window maps; both stay on every
// desktop; readying the panel shows nothing, and a press during it shows the
// panel in its window; a panel the window manager withdraws while it shows is
// mapped again; a closed panel's views are let go at rest.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QBackingStore>
#include <QDeadlineTimer>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "DesktopPixels.h"
#include "OverlayOnDesktop.h"
#include "Pauses.h"
#include "QtTestSupport.h"
#include "TargetAppProcess.h"
#include "overlay/OverlayChime.h"
#include "overlay/OverlayGeometry.h"
#include "overlay/OverlayPanel.h"
#include "overlay/OverlayView.h"
#include "overlay/OverlayWindowController.h"
#include "overlay/TipPillView.h"
#include "overlay/TipWindowController.h"
#include "platform/Compositor.h"
#include "platform/WindowHints.h"
#include "platform/WindowShape.h"
#include "platform/Workspace.h"
#include "platform/X11Connection.h"

#include <poll.h>

#include <string>

using namespace corvane;
using corvane::test::frontmostWindow;

namespace {

// Starts the target and brings it in front, with the keyboard.
::testing::AssertionResult startInFront(test::TargetAppProcess& target) {
    if (!target.start()) return ::testing::AssertionFailure() << "the target did not start";
    if (!target.activate() || frontmostWindow() != target.window())
        return ::testing::AssertionFailure() << "the target is not in front";
    return ::testing::AssertionSuccess();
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
    ASSERT_TRUE(startInFront(target));

    OverlayWindowController controller;
    int cancels = 0;
    ASSERT_TRUE(test::showOverlayWithKeyboard(controller, cancels));
    const quint32 panel = quint32(controller.panel()->winId());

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

namespace {

// What the X server and the window manager make of a window: its map state,
// its WM_STATE and whether it still sits in a frame.
struct ServerState {
    int mapState = -1;
    std::optional<quint32> wmState;
    bool inFrame = false;

    explicit ServerState(quint32 window) {
        auto* c = platform::X11Connection::connection();
        const xcb_atom_t atom = platform::X11Connection::atom("WM_STATE");
        wmState = platform::X11Connection::cardinal(window, atom, atom);
        platform::XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        platform::XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (attributes) mapState = attributes->map_state;
        inFrame = tree && tree->parent != tree->root;
    }
    // On the screen in the window manager's frame, in the normal state.
    bool managed() const { return mapState == XCB_MAP_STATE_VIEWABLE && wmState == std::optional<quint32>(1) && inFrame; }
    std::string text() const {
        return "map state " + std::to_string(mapState) + ", WM_STATE " + (wmState ? std::to_string(*wmState) : std::string("none")) +
               ", " + (inFrame ? "in a frame" : "a child of the root");
    }
};

// For a failure's message.
std::string serverState(quint32 window) { return ServerState(window).text(); }

// The bounding shape of a window each time it is shown or hidden.
class ShapeAtShowAndHide : public QObject {
public:
    explicit ShapeAtShowAndHide(quint32 window) : window_(window) {}
    std::vector<std::optional<QRegion>> seen;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show || e->type() == QEvent::Hide) seen.push_back(platform::WindowShape::boundingRegion(window_));
        return false;
    }

private:
    quint32 window_;
};

}  // namespace

namespace {

// A new panel whose window is made but not yet readied, over a target that
// has the keyboard.
struct UnreadiedPanel {
    test::TargetAppProcess target;
    OverlayWindowController controller;
    quint32 window = 0;

    ::testing::AssertionResult start() {
        OverlayChime::instance().setOutputEnabled(false);
        if (auto inFront = startInFront(target); !inFront) return inFront;
        controller.prepare();
        window = quint32(controller.panel()->winId());
        return ::testing::AssertionSuccess();
    }
};

}  // namespace

// Readying the panel puts its window through a show and a hide: shaped to
// nothing all the while, with the keyboard left to the target. The next
// panel is shaped to its slab and takes the keyboard, as ever.
TEST(OverlayX11, ReadyingShowsNothingAndTheNextPanelShowsAsEver) {
    UnreadiedPanel fresh;
    ASSERT_TRUE(fresh.start());
    auto& [target, controller, window] = fresh;
    ShapeAtShowAndHide spy(window);
    controller.panel()->installEventFilter(&spy);
    controller.warmUp();
    EXPECT_FALSE(controller.isShown());
    // Hidden again once the window manager has mapped it.
    ASSERT_TRUE(test::waitUntil([&] { return !controller.panel()->isVisible(); }));
    controller.panel()->removeEventFilter(&spy);
    ASSERT_EQ(spy.seen.size(), 2u);
    for (const auto& shape : spy.seen) EXPECT_TRUE(shape && shape->isEmpty()) << (shape ? shape->boundingRect().width() : -1);
    // Hidden again, it has its usual shape back.
    const auto after = platform::WindowShape::boundingRegion(window);
    EXPECT_TRUE(after && after->contains(QPoint(320, int(overlay_geometry::topInset) + 40)));
    // The window manager would move the keyboard in its own time and says
    // nothing when it does not: only time passing shows it stays.
    test::expectNothingFor(300);
    EXPECT_EQ(frontmostWindow(), target.window());
    EXPECT_FALSE(controller.panel()->isVisible());
    EXPECT_FALSE(test::isViewable(window));

    int cancels = 0;
    ASSERT_TRUE(test::showOverlayWithKeyboard(controller, cancels));
    const int top = int(overlay_geometry::topInset);
    EXPECT_TRUE(test::waitUntil([&] {
        const int height = controller.panel()->height();
        const auto shape = platform::WindowShape::boundingRegion(window);
        return shape && shape->contains(QPoint(320, top + 40)) && shape->contains(QPoint(24, height - 24));
    }));
    controller.hideOverlay();
}

namespace {

void xdotool(const QStringList& args) { QProcess::execute(QStringLiteral("xdotool"), args); }

// Counts the mouse presses that reach `window`'s widgets.
class PressCounter : public QObject {
public:
    explicit PressCounter(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress)
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->window() == window_) ++count;
        return false;
    }

private:
    QWidget* window_;
};

// Holds `keys` down about as long as a person does, then lets them go.
void pressHeld(const QString& keys) {
    xdotool({QStringLiteral("keydown"), keys});
    test::personPause(150);
    xdotool({QStringLiteral("keyup"), keys});
}

// What the window manager sends when the user closes a window from a task
// bar or a pager (what `wmctrl -c` does).
void sendDeleteWindow(quint32 window) {
    auto* c = platform::X11Connection::connection();
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = platform::X11Connection::atom("WM_PROTOCOLS");
    message.data.data32[0] = platform::X11Connection::atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

// The notice Qt leaves the window manager as it hides a window (ICCCM
// 4.1.4): a synthetic UnmapNotify to the root.
void sendWithdrawalNotice(quint32 window) {
    auto* c = platform::X11Connection::connection();
    xcb_unmap_notify_event_t notice{};
    notice.response_type = XCB_UNMAP_NOTIFY;
    notice.event = platform::X11Connection::rootWindow();
    notice.window = window;
    xcb_send_event(c, 0, notice.event, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&notice));
    xcb_flush(c);
}

// The map ('m') and unmap ('u') notices the X server itself sent for one of
// our windows (not synthetic ones), in the order they came.
class MapNotices : public QAbstractNativeEventFilter {
public:
    explicit MapNotices(quint32 window) : window_(window) { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~MapNotices() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    std::string seen;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (event->response_type == XCB_MAP_NOTIFY && reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == window_)
            seen += 'm';
        if (event->response_type == XCB_UNMAP_NOTIFY && reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window == window_)
            seen += 'u';
        return false;
    }

private:
    quint32 window_;
};

struct OverlayOnDesktop {
    OverlayWindowController controller;
    int cancels = 0;

    OverlayOnDesktop() { OverlayChime::instance().setOutputEnabled(false); }
    void show() {
        // Qt takes a window that shows again before its focus-out has settled
        // (a few tenths of a second) for one that never lost the keyboard, and
        // leaves it inactive; a person's next capture comes later than that.
        // Qt also counts a hidden window exposed until it hears that the X
        // server unmapped it: a panel shown again before then passes for
        // exposed at once, before the window manager has taken this show in.
        if (const QWindow* window = controller.panel()->windowHandle()) {
            test::waitUntil([&] { return QGuiApplication::focusWindow() != window; }, 2000);
            test::waitUntil([&] { return !window->isExposed(); });
        }
        controller.showOverlay(
            new OverlayViewModel(QStringLiteral("text")), [](const QString&) {},
            [this] {
                ++cancels;
                controller.hideOverlay();
            },
            [] {}, [] {}, [] {});
    }
    quint32 window() const { return quint32(controller.panel()->winId()); }
    bool hasKeyboard() const { return frontmostWindow() == window() && controller.panel()->isActiveWindow(); }
};

}  // namespace

TEST(OverlayX11, FortyShowsOpenWherePlacedAndOnlyAHandleDragIsTheUsersPosition) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect visible = screen->availableGeometry();
    QCursor::setPos(visible.center());
    // Centred, its bottom edge where the first frame's is (the height then follows the slab).
    const QRect first = overlay_geometry::placeAtBottomCenter(
                            QRectF(0, 0, overlay_geometry::initialWidth, overlay_geometry::initialWindowHeight), QRectF(visible))
                            .toRect();
    OverlayOnDesktop overlay;
    auto isPlaced = [&] {
        const QPoint at = test::serverPosition(overlay.window());
        return at.x() == first.x() && at.y() + overlay.controller.panel()->height() == first.bottom() + 1;
    };
    // Placement only: each overlay ends through the panel's cancel (what
    // Escape does), so no other window taking the keyboard meanwhile matters.
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        overlay.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay.controller.panel(), 20000)) << serverState(overlay.window());
        EXPECT_TRUE(test::waitUntil(isPlaced, 20000))
            << "opened at " << test::serverPosition(overlay.window()).x() << "," << test::serverPosition(overlay.window()).y();
        EXPECT_EQ(platform::WindowHints::hasUserPosition(overlay.window()), std::optional<bool>(false));
        EXPECT_FALSE(overlay.controller.userFrame());
        overlay.controller.panel()->onCancel();
        ASSERT_TRUE(test::waitUntil([&] { return overlay.cancels == i + 1 && !overlay.controller.panel()->isVisible(); }));
    }

    // A drag with the slab's header is the user's: the next show opens there.
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay.controller.panel(), 20000));
    ASSERT_TRUE(test::waitUntil(isPlaced, 20000));
    // Once the slab has risen into place (until then it takes no clicks there).
    ASSERT_TRUE(test::waitUntil([&] { return overlay.controller.hostingView()->slabFrame().top() == int(overlay_geometry::topInset); }));
    const QPoint placed = test::serverPosition(overlay.window());
    const QPoint grab = placed + QPoint(320, int(overlay_geometry::topInset) + 24);
    xdotool({QStringLiteral("mousemove"), QString::number(grab.x()), QString::number(grab.y())});
    ASSERT_TRUE(test::waitUntil([&] { return QCursor::pos() == grab; }));
    // The press reaches the header, which hands the move to the window
    // manager; the moves that follow reach the manager after that request.
    PressCounter presses(overlay.controller.panel());
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    ASSERT_TRUE(test::waitUntil([&] { return presses.count > 0; }, 20000));
    QCoreApplication::processEvents();
    for (int step = 1; step <= 10; ++step)
        xdotool({QStringLiteral("mousemove"), QString::number(grab.x() - 20 * step), QString::number(grab.y() - 15 * step)});
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    const QPoint dragged = placed - QPoint(200, 150);
    ASSERT_TRUE(test::waitUntil([&] { return overlay.controller.userFrame() && overlay.controller.userFrame()->topLeft() == dragged; }))
        << "the drag ended at " << test::serverPosition(overlay.window()).x() << "," << test::serverPosition(overlay.window()).y();
    overlay.controller.panel()->onCancel();
    ASSERT_TRUE(test::waitUntil([&] { return !overlay.controller.panel()->isVisible(); }));
    overlay.show();
    EXPECT_TRUE(test::waitUntil([&] { return test::serverPosition(overlay.window()) == dragged; }));
    EXPECT_EQ(platform::WindowHints::hasUserPosition(overlay.window()), std::optional<bool>(true));
    overlay.controller.hideOverlay();
}

// A hide that comes while the window manager is still taking the panel in
// leaves it a withdrawal notice that a busy openbox reads only after it has
// mapped the panel for the next show, whose own map then asked it for
// nothing: it withdraws the panel that is showing. The panel asks to be
// mapped again and is back on the screen.
TEST(OverlayX11, APanelTheWindowManagerWithdrawsLateIsShownAgain) {
    OverlayOnDesktop overlay;
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay.controller.panel(), 20000));
    const quint32 window = overlay.window();
    ASSERT_TRUE(test::waitUntil([&] { return ServerState(window).managed(); })) << serverState(window);
    MapNotices notices(window);
    sendWithdrawalNotice(window);
    EXPECT_TRUE(test::waitUntil([&] { return notices.seen == "um"; })) << "notices " << notices.seen << ", " << serverState(window);
    EXPECT_TRUE(test::waitUntil([&] { return ServerState(window).managed() && overlay.controller.panel()->windowHandle()->isExposed(); }))
        << serverState(window);
    EXPECT_TRUE(overlay.controller.isShown());
    overlay.controller.hideOverlay();
}

TEST(OverlayX11, AWindowManagerCloseIsACancel) {
    OverlayOnDesktop overlay;
    const std::pair<const char*, std::function<void()>> closes[] = {
        {"Alt+F4", [] { pressHeld(QStringLiteral("alt+F4")); }},
        {"WM_DELETE_WINDOW", [&overlay] { sendDeleteWindow(overlay.window()); }},
    };
    int expected = 0;
    for (const auto& [how, close] : closes) {
        SCOPED_TRACE(how);
        overlay.show();
        ASSERT_TRUE(test::waitUntil([&] { return overlay.hasKeyboard(); }));
        close();
        ++expected;
        EXPECT_TRUE(test::waitUntil([&] { return overlay.cancels == expected && !overlay.controller.panel()->isVisible(); }))
            << "cancels: " << overlay.cancels;
    }
    // And the panel shows again for the next capture.
    overlay.show();
    EXPECT_TRUE(test::waitUntil([&] { return overlay.hasKeyboard(); }));
    EXPECT_EQ(overlay.cancels, expected);
    overlay.controller.hideOverlay();
}

TEST(OverlayX11, WithoutACompositorTheBandCornersAndTipBoxShowTheDesktop) {
    if (platform::compositingManagerRunning()) GTEST_SKIP() << "a compositing manager runs";
    test::Backdrop backdrop;
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
    const QColor desktop = test::Backdrop::colour();

    OverlayOnDesktop overlay;
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay.controller.panel()));
    // Where the window is as the X server has it: a busy window manager may
    // still be placing it when it is first exposed.
    const auto origin = [&] { return test::serverPosition(quint32(overlay.controller.panel()->winId())); };
    QPoint at = origin();
    const int top = int(overlay_geometry::topInset);
    const int height = overlay.controller.panel()->height();
    // Where the desktop must show, and where the slab must be drawn.
    const QPoint see[] = {{320, 20}, {5, top - 10}, {1, top + 1}, {638, top + 1}, {1, height - 2}, {638, height - 2}};
    const QPoint slab[] = {{320, top + 40}, {24, height - 24}};
    // Once the slab has risen into place.
    EXPECT_TRUE(test::waitUntil([&] {
        at = origin();
        for (const QPoint& p : see)
            if (!test::sameColour(test::screenPixel(at + p), desktop)) return false;
        for (const QPoint& p : slab)
            if (test::sameColour(test::screenPixel(at + p), desktop, 10)) return false;
        return true;
    })) << "the band above the slab is " << test::screenPixel(at + QPoint(320, 20)).name().toStdString();
    for (const QPoint& p : slab) {
        const QColor c = test::screenPixel(at + p);
        EXPECT_FALSE(test::sameColour(c, desktop, 10)) << p.x() << "," << p.y();
        EXPECT_GT(c.lightness(), 40) << "the slab is black at " << p.x() << "," << p.y();
    }
    overlay.controller.hideOverlay();

    TipWindowController tip;
    tip.showTip(QStringLiteral("text.cursor"), QStringLiteral("Highlight text first"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tip.panel()));
    ASSERT_TRUE(test::waitUntil([&] { return tip.pill() && tip.pill()->offsetY() == 0; }));
    const QPoint tipAt = tip.panel()->mapToGlobal(QPoint(0, 0));
    const QRectF pill = tip.pill()->pillRect();
    EXPECT_TRUE(test::waitUntil([&] {
        return test::sameColour(test::screenPixel(tipAt + QPoint(2, 2)), desktop) &&
               test::sameColour(test::screenPixel(tipAt + pill.topLeft().toPoint() + QPoint(1, 1)), desktop) &&
               test::sameColour(test::screenPixel(tipAt + QPoint(int(pill.center().x()), 2)), desktop);
    })) << "the tip's box is " << test::screenPixel(tipAt + QPoint(2, 2)).name().toStdString();
    EXPECT_FALSE(test::sameColour(test::screenPixel(tipAt + pill.center().toPoint()), desktop, 10));
    tip.dismiss();
}

namespace {

// A second connection to the X server, as another program on the desktop
// has: it sees the screen while this process handles none of its events, so
// nothing it shows was painted by Qt.
class OutsideView {
public:
    OutsideView() : c_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~OutsideView() { xcb_disconnect(c_); }

    // Waits, on the server's map and reparent events, until `window` is viewable.
    bool waitUntilViewable(xcb_window_t window, int timeoutMs = 5000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!viewable(window)) {
            pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
            const int left = int(deadline.remainingTime());
            if (left <= 0 || ::poll(&fd, 1, left) <= 0) return viewable(window);
            while (auto* event = xcb_poll_for_event(c_)) std::free(event);
        }
        return true;
    }
    // The screen's pixels in `area`, with no alpha.
    QImage grab(const QRect& area) {
        auto* reply = xcb_get_image_reply(c_,
                                          xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(area.x()), int16_t(area.y()),
                                                        uint16_t(area.width()), uint16_t(area.height()), ~0u),
                                          nullptr);
        if (!reply) return {};
        const QImage image = QImage(xcb_get_image_data(reply), area.width(), area.height(), QImage::Format_RGB32).copy();
        std::free(reply);
        return image;
    }

private:
    bool viewable(xcb_window_t window) {
        auto* reply = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return viewable;
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
};

}  // namespace

// The panel's first frame is on the screen as soon as the window manager has
// mapped its window, before the app has heard of it or painted anything; and
// each later panel's frame is its own, not the one before it.
TEST(OverlayX11, APanelsFirstFrameIsOnTheScreenAsItsWindowMaps) {
    if (platform::compositingManagerRunning()) GTEST_SKIP() << "a compositing manager runs";
    OverlayChime::instance().setOutputEnabled(false);
    test::Backdrop backdrop;
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
    OverlayWindowController controller;
    controller.prepare();
    controller.warmUp();
    const auto window = quint32(controller.panel()->winId());
    ASSERT_TRUE(test::waitUntil([&] { return !controller.panel()->isVisible() && !test::isViewable(window); }));
    const QString texts[] = {QStringLiteral("text"), QStringLiteral("A second, longer text that the panel reads out")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // Qt takes a window shown again before its focus-out has settled for
        // one that never lost the keyboard.
        test::waitUntil([&] { return QGuiApplication::focusWindow() != controller.panel()->windowHandle(); }, 2000);
        ASSERT_TRUE(test::waitUntil([&] { return test::sameColour(test::screenPixel(QPoint(800, 900)), test::Backdrop::colour()); }));
        OutsideView outside;
        auto* model = new OverlayViewModel(text);
        model->setImproveStage(OverlayViewModel::ImproveStage::loading(OverlayViewModel::LoadingKind::improving));
        controller.showOverlay(model, [](const QString&) {}, [&controller] { controller.hideOverlay(); }, [] {}, [] {}, [] {});
        // No event of this process is handled from here until the pixels are
        // read; what it asked of the server goes out, as when it goes idle.
        platform::X11Connection::flush();
        ASSERT_TRUE(outside.waitUntilViewable(window)) << "the window manager never mapped the panel";
        const QRect frame(test::serverPosition(window), controller.panel()->size());
        const QImage screen = outside.grab(frame);
        // What the panel draws now; the animations stand still while no event is handled.
        QImage own(frame.size(), QImage::Format_ARGB32_Premultiplied);
        own.fill(Qt::transparent);
        controller.panel()->render(&own, QPoint(), QRegion(), QWidget::DrawChildren);
        const QRect slab = controller.hostingView()->slabFrame().translated(controller.hostingView()->mapTo(controller.panel(), QPoint()));
        // The part in the window (the slab rises into it), away from the
        // slab's edges, which the entry's scale moves and the loader's arc
        // runs along (its place follows the clock).
        const QRect inside = slab.intersected(own.rect()).adjusted(24, 12, -24, -1);
        ASSERT_FALSE(inside.isEmpty()) << slab.x() << "," << slab.y() << " " << slab.width() << "x" << slab.height() << " in "
                                       << own.width() << "x" << own.height();
        int differing = 0;
        int sampled = 0;
        for (int y = inside.top(); y <= inside.bottom(); y += 2)
            for (int x = inside.left(); x <= inside.right(); x += 4, ++sampled)
                if ((screen.pixel(x, y) & 0xffffff) != (own.pixel(x, y) & 0xffffff)) ++differing;
        // The title's shimmer follows the clock: on a busy machine the frame
        // drawn now has moved it on a little from the one that went out.
        // A window that is not yet drawn differs almost everywhere.
        EXPECT_LE(differing, sampled / 50) << differing << " of " << sampled
                                           << " of the slab's pixels, not yet the panel's first frame; at its centre the screen is "
                                << QColor(screen.pixel(inside.center())).name().toStdString() << ", the frame "
                                << QColor(own.pixel(inside.center())).name().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.panel()));
        controller.hideOverlay();
        ASSERT_TRUE(test::waitUntil([&] { return !test::isViewable(window); }));
    }
}

TEST(OverlayX11, PanelsStayOnEveryDesktop) {
    OverlayOnDesktop overlay;
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay.controller.panel()));
    TipWindowController tip;
    tip.showTip(QStringLiteral("text.cursor"), QStringLiteral("Highlight text first"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tip.panel()));
    const quint32 windows[] = {overlay.window(), quint32(tip.panel()->winId())};
    for (quint32 w : windows) EXPECT_TRUE(platform::WindowHints::isOnAllDesktops(w));
    EXPECT_EQ(overlay.controller.panel()->windowTitle(), QStringLiteral("Quillory Overlay"));

    xdotool({QStringLiteral("set_desktop"), QStringLiteral("1")});
    const quint32 desktopAtom = platform::X11Connection::atom("_NET_CURRENT_DESKTOP");
    ASSERT_TRUE(test::waitUntil([&] {
        return platform::X11Connection::cardinal(platform::X11Connection::rootWindow(), desktopAtom, XCB_ATOM_CARDINAL) == 1u;
    })) << "the window manager did not switch desktops";
    for (quint32 w : windows) EXPECT_TRUE(test::waitUntil([&] { return test::isViewable(w); })) << w;
    xdotool({QStringLiteral("set_desktop"), QStringLiteral("0")});
    test::waitUntil([&] {
        return platform::X11Connection::cardinal(platform::X11Connection::rootWindow(), desktopAtom, XCB_ATOM_CARDINAL) == 0u;
    });
    tip.dismiss();
    overlay.controller.hideOverlay();
}

// A closed panel's views are let go at rest (nothing is let go while the
// panel is up), and the next panel shows as ever.
TEST(OverlayX11, AClosedPanelsViewsAreLetGoAtRestAndTheNextShowsAsEver) {
    OverlayOnDesktop overlay;
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay.controller.panel(), 20000));
    const QPointer<OverlayView> view = overlay.controller.hostingView();
    const QPointer<OverlayViewModel> model = overlay.controller.currentModel();
    ASSERT_TRUE(view && model);
    overlay.controller.releaseClosedPanel();
    EXPECT_TRUE(view && model) << "a shown panel's views were let go";
    EXPECT_TRUE(overlay.controller.panel()->isVisible());

    overlay.controller.panel()->onCancel();
    ASSERT_TRUE(test::waitUntil([&] { return !overlay.controller.panel()->isVisible(); }));
    overlay.controller.releaseClosedPanel();
    EXPECT_FALSE(view);
    EXPECT_FALSE(model);
    QBackingStore* store = overlay.controller.panel()->backingStore();
    ASSERT_TRUE(store);
    EXPECT_LE(store->size().width() * store->size().height(), 1) << "the closed panel's pixels were kept";

    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay.controller.panel(), 20000));
    EXPECT_TRUE(test::waitUntil([&] { return overlay.hasKeyboard(); }, 20000));
    ASSERT_TRUE(overlay.controller.hostingView());
    EXPECT_TRUE(test::waitUntil([&] { return overlay.controller.hostingView()->presentation() > 0; }));
    EXPECT_TRUE(test::waitUntil([&] { return store->size() == overlay.controller.panel()->size(); }))
        << "the next panel was not painted whole";
    overlay.controller.hideOverlay();
}

// A press the moment after launch can come while the readying show still
// waits for the window manager. It takes that window over as it is: never
// hidden and shown again in between (a busy window manager may not show a
// window withdrawn from under it again), left shaped to nothing until the
// window manager has mapped it (a busy KWin reshaped, moved and raised in the
// middle of taking a window in at times never draws it), then drawn, with
// the keyboard, and still up; Escape gives the keyboard back.
TEST(OverlayX11, APressDuringTheReadyingTakesItsWindowOverAndShowsThePanel) {
    UnreadiedPanel fresh;
    ASSERT_TRUE(fresh.start());
    auto& [target, controller, window] = fresh;
    struct HideCounter : QObject {
        int hides = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Hide) ++hides;
            return false;
        }
    } counter;
    controller.panel()->installEventFilter(&counter);
    controller.warmUp();
    ASSERT_TRUE(controller.panel()->isVisible()) << "the readying show ended before the window manager mapped it";
    EXPECT_FALSE(controller.isShown());

    int cancels = 0;
    controller.showOverlay(
        new OverlayViewModel(QStringLiteral("text")), [](const QString&) {},
        [&controller, &cancels] {
            ++cancels;
            controller.hideOverlay();
        },
        [] {}, [] {}, [] {});
    ASSERT_FALSE(controller.panel()->windowHandle()->isExposed());
    const auto meanwhile = platform::WindowShape::boundingRegion(window);
    EXPECT_TRUE(meanwhile && meanwhile->isEmpty()) << "the window was reshaped while the window manager took it in";
    ASSERT_TRUE(test::waitUntil([&] { return frontmostWindow() == window && controller.panel()->isActiveWindow(); }))
        << "the panel did not get the keyboard";
    EXPECT_EQ(counter.hides, 0) << "the panel's window was hidden and shown again";
    const int top = int(overlay_geometry::topInset);
    EXPECT_TRUE(test::waitUntil([&] {
        const auto shape = platform::WindowShape::boundingRegion(window);
        return shape && shape->contains(QPoint(320, top + 40)) && shape->contains(QPoint(24, controller.panel()->height() - 24));
    })) << "the panel is still shaped to nothing";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.panel()));
    test::expectNothingFor(300);
    EXPECT_TRUE(controller.isShown());
    EXPECT_TRUE(test::isViewable(window));
    EXPECT_EQ(frontmostWindow(), window);
    EXPECT_EQ(counter.hides, 0);

    pressHeld(QStringLiteral("Escape"));
    EXPECT_TRUE(test::waitUntil([&] { return cancels == 1; }));
    EXPECT_TRUE(test::waitUntil([&] { return frontmostWindow() == target.window(); })) << "the keyboard did not go back";
    controller.panel()->removeEventFilter(&counter);
}
