// Window title and browser tab context read from real target processes.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include "GtkTarget.h"
#include "QtTestSupport.h"
#include "TargetAppProcess.h"
#include "capture/BrowserContext.h"
#include "capture/WindowTitleContext.h"
#include "core/UserDefaults.h"
#include "platform/AccessibilityTrust.h"

using namespace corvane;

namespace {

// The tests share these entries with BrowserContext through its own constants, so a renamed key
// cannot leave them checking a stale one.
const QString switchKey = QString::fromLatin1(BrowserContext::smartContextEnabledKey);
const QString deniedKey = QString::fromLatin1(BrowserContext::permissionDeniedKey);

}  // namespace

TEST(SourceContextTest, WindowTitleOnlyWithTheSwitchOnAndForListedApplications) {
    UserDefaults& defaults = UserDefaults::standard();
    test::TargetAppProcess editor({QStringLiteral("--app-id"), QStringLiteral("kitty")});
    ASSERT_TRUE(editor.start());
    ASSERT_TRUE(editor.activate());

    // The switch is written explicitly before both halves, so neither result depends on what an
    // earlier test left in the shared defaults.
    defaults.setBool(switchKey, false);
    EXPECT_FALSE(windowTitleContext(QStringLiteral("kitty")).has_value());

    defaults.setBool(switchKey, true);
    EXPECT_EQ(windowTitleContext(QStringLiteral("kitty")), QStringLiteral("Quillory Target"));
    // The switch is still on here, so these empty results come from the argument alone: an id that
    // is not listed, then no id.
    EXPECT_FALSE(windowTitleContext(QStringLiteral("QuilloryTarget")).has_value());
    EXPECT_FALSE(windowTitleContext(std::nullopt).has_value());
}

TEST(SourceContextTest, BrowserWithoutAnExposedDocumentRecordsTheRefusalAndChangesNothing) {
    UserDefaults& defaults = UserDefaults::standard();
    // The refusal below is expected only while desktop accessibility is off, so the test stops
    // here if the session already has it on.
    ASSERT_FALSE(platform::AccessibilityTrust::isDesktopAccessibilityEnabled());
    test::GtkTarget notABrowser(QStringLiteral("browser-context-test"));
    ASSERT_TRUE(notABrowser.start());

    // Not a browser: nothing is asked, nothing recorded.
    EXPECT_FALSE(BrowserContext::frontTabURL(QStringLiteral("gtk-target"), notABrowser.pid()).has_value());
    // Checking for the key itself tells a value never written from a stored false, so the key must
    // be absent when the test starts.
    EXPECT_FALSE(defaults.contains(deniedKey));

    // A browser that exposes no page while desktop accessibility is off.
    EXPECT_FALSE(BrowserContext::frontTabURL(QStringLiteral("Chromium"), notABrowser.pid()).has_value());
    // The process is the same as above and only the application name differs, so the name decides
    // whether a refusal is recorded.
    EXPECT_TRUE(defaults.boolValue(deniedKey, false));
    BrowserContext::clearPermissionDenied();
    // The fallback is true, so a false result shows that clearing stores an explicit false and
    // does not just remove the key.
    EXPECT_FALSE(defaults.boolValue(deniedKey, true));

    // The flag was cleared just above, so the true read next must have been recorded by this call.
    EXPECT_FALSE(BrowserContext::primePermissionDialog());
    EXPECT_TRUE(defaults.boolValue(deniedKey, false));
    // None of it turned desktop accessibility on.
    EXPECT_FALSE(platform::AccessibilityTrust::isDesktopAccessibilityEnabled());
}

TEST(SourceContextTest, GrantTurnsDesktopAccessibilityOn) {
    ASSERT_FALSE(platform::AccessibilityTrust::isDesktopAccessibilityEnabled());
    // Trust is reported while desktop accessibility is still off, so the two states are separate.
    EXPECT_TRUE(platform::AccessibilityTrust::isTrusted());
    EXPECT_TRUE(platform::AccessibilityTrust::enableDesktopAccessibility());
    EXPECT_TRUE(platform::AccessibilityTrust::isDesktopAccessibilityEnabled());

    // Put the session back as it was for the other tests.
    QDBusMessage reset = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                        QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("Set"));
    // Set takes the interface name, the property name and a D-Bus variant; without the
    // QDBusVariant wrapper the flag would go out as a plain boolean and not match that signature.
    reset << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(false));
    // The call blocks until the reply arrives, so the check below sees the state after the reset.
    QDBusConnection::sessionBus().call(reset);
    EXPECT_FALSE(platform::AccessibilityTrust::isDesktopAccessibilityEnabled());
}
