#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "app/AppDelegate.h"
#include "app/CVMainWindow.h"
#include "app/WindowManager.h"
#include "core/Log.h"
#include "core/UserDefaults.h"
#include "shell/RootView.h"

using namespace corvane;

namespace {

TEST(AppDelegateTest, LaunchOpensTheMainWindowWhenOnboardingOrSignInIsNeeded) {
    for (bool onboarded : {false, true}) {
        SCOPED_TRACE(onboarded);
        UserDefaults::standard().setBool(QString::fromLatin1(RootView::onboardingCompleteKey), onboarded);
        WindowManager::shared().orderOutMainWindow();
        LogCapture logs;
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        // Decided once the keychain has answered.
        EXPECT_TRUE(test::waitUntil([] { return WindowManager::shared().isMainWindowVisible(); }));
        const auto lines = logs.entries(QStringLiteral("app"));
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.front().message, QStringLiteral("Quillory launching"));
        EXPECT_EQ(lines.back().message, QStringLiteral("Opening main window (onboarding or sign-in needed)"));
    }
}

TEST(AppDelegateTest, ReopenShowsTheSameWindowOnlyWhenNoneIsVisible) {
    AppDelegate delegate;
    WindowManager::shared().showMainWindow();
    CVMainWindow* window = WindowManager::shared().mainWindow();
    LogCapture logs;
    delegate.applicationShouldHandleReopen(true);
    EXPECT_EQ(logs.entries(QStringLiteral("app")).size(), 0u);

    window->close();
    delegate.applicationShouldHandleReopen(false);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(WindowManager::shared().mainWindow(), window);
    EXPECT_EQ(logs.count(Log::Level::Info, QStringLiteral("Reopen with no visible windows; opening main window")), 1);
}

TEST(AppDelegateTest, LinksThatAreNoUrlsAreRefusedWithOneLine) {
    AppDelegate delegate;
    for (const char* bad : {"", "not a link", "%zz://x"}) {
        SCOPED_TRACE(bad);
        LogCapture logs;
        delegate.handleGetURLEvent(QString::fromUtf8(bad));
        test::waitUntil([] { return false; }, 20);
        const auto lines = logs.entries(QStringLiteral("app"));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, Log::Level::Error);
        EXPECT_EQ(lines[0].message, QStringLiteral("URL scheme event missing URL parameter"));
    }
}

TEST(AppDelegateTest, LinkIsLoggedWithoutItsTokensAndAFailureOnlyLogs) {
    AppDelegate delegate;
    WindowManager::shared().orderOutMainWindow();
    LogCapture logs;
    delegate.handleGetURLEvent(
        QStringLiteral("quillory://auth-callback/done?access_token=SECRET1&x=1#refresh_token=SECRET2"));
    test::waitUntil([&] { return logs.count(Log::Level::Error, QStringLiteral("Magic-link handling failed")) > 0; });
    EXPECT_EQ(logs.count(Log::Level::Info, QStringLiteral("Received deep link: quillory://auth-callback/done")), 1);
    EXPECT_EQ(logs.count(Log::Level::Error, QStringLiteral("Magic-link handling failed: ")), 1);
    EXPECT_FALSE(logs.allText().contains(QStringLiteral("SECRET")));
    EXPECT_FALSE(WindowManager::shared().isMainWindowVisible());
}

}  // namespace
