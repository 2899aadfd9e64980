// The desktop's settings on the test's private session bus, with a stand-in
// settings portal that only announces changes: a switch in the desktop's
// settings (reduced motion, light or dark) reaches the app without a restart.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <functional>

#include "QtTestSupport.h"
#include "design/Appearance.h"
#include "overlay/LoadingStatusTitle.h"
#include "overlay/OverlayChime.h"
#include "overlay/OverlayDesktop.h"
#include "overlay/OverlayView.h"
#include "overlay/OverlayWindowController.h"
#include "overlay/StageIconView.h"

using namespace corvane;

namespace {

// Owns the portal's name on a connection of its own for one test.
struct StandInPortal {
    StandInPortal() : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stand-in-portal"))) {
        registered = bus.isConnected() && bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    ~StandInPortal() {
        bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-portal"));
    }
    // Announces a changed setting as the portal does.
    void announce(const QString& group, const QString& key, const QVariant& value) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        bus.send(signal);
    }
    // Announces until `heard` holds: the app learns who owns the name on its own time.
    bool announceUntil(const QString& group, const QString& key, const QVariant& value, const std::function<bool()>& heard) {
        return test::waitUntil([&] {
            announce(group, key, value);
            test::waitUntil([] { return false; }, 50);
            return heard();
        });
    }
    QDBusConnection bus;
    bool registered = false;
};

}  // namespace

TEST(DesktopMotion, ReduceMotionFollowsTheDesktopWhileTheAppRuns) {
    StandInPortal portal;
    ASSERT_TRUE(portal.registered);
    OverlayDesktop::setReduceMotionOverride(std::nullopt);
    const QString group = QStringLiteral("org.gnome.desktop.interface");
    const QString key = QStringLiteral("enable-animations");

    // Nothing readable: motion as usual.
    EXPECT_FALSE(OverlayDesktop::current().reduceMotion());
    EXPECT_TRUE(portal.announceUntil(group, key, false, [] { return OverlayDesktop::current().reduceMotion(); }))
        << "animations turned off";
    // Other settings change nothing. The bus keeps one sender's signals in
    // order: once a colour scheme sent after them is seen, they were handled.
    Appearance::instance().setForcedScheme(std::nullopt);
    Appearance::instance().install();
    ASSERT_TRUE(portal.announceUntil(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), uint(2),
                                     [] { return Appearance::instance().scheme() == ColorScheme::Light; }));
    portal.announce(group, QStringLiteral("color-scheme"), true);
    portal.announce(QStringLiteral("org.freedesktop.appearance"), key, true);
    ASSERT_TRUE(portal.announceUntil(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), uint(1),
                                     [] { return Appearance::instance().scheme() == ColorScheme::Dark; }));
    EXPECT_TRUE(OverlayDesktop::current().reduceMotion());
    EXPECT_TRUE(portal.announceUntil(group, key, true, [] { return !OverlayDesktop::current().reduceMotion(); }))
        << "animations back on";
}

TEST(DesktopMotion, TurningReduceMotionOnDuringARequestStopsTheOpenTitleAndIcon) {
    StandInPortal portal;
    ASSERT_TRUE(portal.registered);
    OverlayDesktop::setReduceMotionOverride(std::nullopt);
    OverlayChime::instance().setOutputEnabled(false);
    ASSERT_FALSE(OverlayDesktop::current().reduceMotion());
    OverlayWindowController controller;
    controller.showOverlay(new OverlayViewModel(QStringLiteral("make this better")), [](const QString&) {}, [] {},
                           [] {}, [] {}, [] {});
    OverlayView* view = controller.hostingView();
    ASSERT_TRUE(view);
    ASSERT_TRUE(test::waitUntil([&] { return view->loadingTitle() && !view->loadingTitle()->typedFragment().isEmpty(); }))
        << "the title types while the request runs";
    ASSERT_TRUE(view->stageIcon()->isPulsing());

    EXPECT_TRUE(portal.announceUntil(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"),
                                     false, [&] { return !view->stageIcon()->isPulsing(); }))
        << "the icon stops pulsing";
    LoadingStatusTitle* title = view->loadingTitle();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->visibleText(), QStringLiteral("Reading selection…")) << "the first phrase, whole";
    EXPECT_EQ(view->stageIcon()->currentOpacity(), 1.0);
    int typed = 0;
    QObject::connect(title, &LoadingStatusTitle::announced, title, [&] { ++typed; });
    // A title that does not type shows nothing happening: only time passing
    // (many of its typing steps) can show it.
    test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(title->visibleText(), QStringLiteral("Reading selection…")) << "and no more typing";
    EXPECT_EQ(typed, 0);
    controller.hideOverlay();
}

TEST(DesktopLook, TheColourSchemeFollowsTheDesktopWhileTheAppRuns) {
    StandInPortal portal;
    ASSERT_TRUE(portal.registered);
    Appearance::instance().setForcedScheme(std::nullopt);
    Appearance::instance().install();
    const QString group = QStringLiteral("org.freedesktop.appearance");
    EXPECT_TRUE(portal.announceUntil(group, QStringLiteral("color-scheme"), uint(1),
                                     [] { return Appearance::instance().scheme() == ColorScheme::Dark; }));
    EXPECT_TRUE(portal.announceUntil(group, QStringLiteral("color-scheme"), uint(2),
                                     [] { return Appearance::instance().scheme() == ColorScheme::Light; }));
}
