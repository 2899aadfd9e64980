// The "System" appearance against a desktop settings portal on the session
// bus: the colour scheme it reports at launch, and every later change, in
// both directions, recolours a window that is open on the X display.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>

#include <gtest/gtest.h>

#include "DesktopPixels.h"
#include "QtTestSupport.h"
#include "design/Appearance.h"
#include "design/AppearancePreference.h"
#include "design/CVWindowBackground.h"

using namespace corvane;

namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The desktop's side: the settings portal's color-scheme, on a connection of
// its own, as the desktop would serve it.
class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit FakeSettingsPortal(uint scheme)
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-settings-portal"))),
          scheme_(scheme) {}
    ~FakeSettingsPortal() override {
        bus_.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-settings-portal"));
    }
    bool start() {
        return bus_.registerObject(portalPath, this, QDBusConnection::ExportAllSlots) &&
               bus_.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    // The user switches the desktop's style.
    void setScheme(uint scheme) {
        scheme_ = scheme;
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, settingsInterface, QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(scheme));
        bus_.send(signal);
    }

public Q_SLOTS:
    QDBusVariant ReadOne(const QString& group, const QString& key) {
        if (group == QStringLiteral("org.freedesktop.appearance") && key == QStringLiteral("color-scheme"))
            return QDBusVariant(scheme_);
        return QDBusVariant(QVariant());
    }

private:
    QDBusConnection bus_;
    uint scheme_;
};

}  // namespace

TEST(AppearancePortal, SystemFollowsTheDesktopLiveBothWays) {
    FakeSettingsPortal portal(1);  // the desktop prefers dark at launch
    ASSERT_TRUE(portal.start()) << "the portal name is taken";
    AppearancePreference::apply(AppearancePreference::System);
    Appearance::instance().install();
    EXPECT_TRUE(test::waitUntil([] { return Appearance::instance().scheme() == ColorScheme::Dark; }));

    CVWindowBackground window;
    window.resize(200, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto shown = [&] { return test::screenPixel(window.mapToGlobal(QPoint(100, 60))); };
    // What is on the screen: a dark window or a light one.
    auto looks = [&](ColorScheme scheme) {
        const int lightness = shown().lightness();
        return scheme == ColorScheme::Dark ? lightness < 80 : lightness > 180;
    };
    EXPECT_TRUE(test::waitUntil([&] { return looks(ColorScheme::Dark); })) << shown().name().toStdString();

    for (auto [value, scheme] : {std::pair{0u, ColorScheme::Light}, std::pair{1u, ColorScheme::Dark}, std::pair{2u, ColorScheme::Light}}) {
        SCOPED_TRACE(value);
        portal.setScheme(value);
        EXPECT_TRUE(test::waitUntil([&] { return Appearance::instance().scheme() == scheme && looks(scheme); }))
            << shown().name().toStdString();
    }

    // A forced choice holds against the desktop.
    AppearancePreference::apply(AppearancePreference::Dark);
    portal.setScheme(2);
    // A scheme kept shows nothing happening: only time passing shows the desktop's is not taken.
    QTest::qWait(300);
    EXPECT_EQ(Appearance::instance().scheme(), ColorScheme::Dark);
    AppearancePreference::apply(AppearancePreference::System);
    EXPECT_EQ(Appearance::instance().scheme(), ColorScheme::Light);
}

#include "AppearancePortalTest.moc"
