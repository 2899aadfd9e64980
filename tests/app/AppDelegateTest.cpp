
/*
 * Calls the app delegate's entry points directly, for launch, reopen and sign-in links, and checks
 * what the main window shows and what the "app" log records. Each test has its own AppDelegate,
 * but the window belongs to the shared WindowManager and the first-run flag to the standard
 * UserDefaults, so both carry over from test to test. Tests that depend on them therefore show or
 * hide the window, or set the flag, before they act. Launch and link handling finish later in the
 * event loop, which is why their results are waited for.
 */
#include <gtest/gtest.h>

#include "EventWaits.h"
#include "QtTestSupport.h"
#include "app/AppDelegate.h"
#include "app/CVMainWindow.h"
#include "design/CVAlert.h"
#include "app/SignInLinkDialogs.h"
#include "app/WindowManager.h"
#include "core/Log.h"
#include "core/UserDefaults.h"
#include "onboarding/MagicLinkForm.h"
#include "onboarding/SignInView.h"
#include "design/CVText.h"
#include "shell/RootView.h"

using namespace corvane;

namespace {

TEST(AppDelegateTest, LaunchOpensTheMainWindowWhenOnboardingOrSignInIsNeeded) {
    // With onboarding done, only the lack of a session opens the window, so the second round needs
    // a keychain that holds none.
    for (bool onboarded : {false, true}) {
        SCOPED_TRACE(onboarded);
        UserDefaults::standard().setBool(QString::fromLatin1(RootView::onboardingCompleteKey), onboarded);
        // Hidden first, or the wait below could pass on the window left open by the round before.
        WindowManager::shared().orderOutMainWindow();
        LogCapture logs;
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        // Decided once the keychain has answered.
        EXPECT_TRUE(test::waitUntil([] { return WindowManager::shared().isMainWindowVisible(); }));
        const auto lines = logs.entries(QStringLiteral("app"));
        // Only the first and last lines are fixed, so others may come between. The check also
        // keeps front() and back() off an empty list.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.front().message, QStringLiteral("Quillory launching"));
        EXPECT_EQ(lines.back().message, QStringLiteral("Opening main window (onboarding or sign-in needed)"));
    }
}

// Launching the app again always brings its one main window forward (one
// that is open but covered or minimised included); only a reopen with no
// window on screen is logged.
TEST(AppDelegateTest, ReopenBringsTheSameWindowForwardAndLogsOnlyWhenNoneWasVisible) {
    AppDelegate delegate;
    WindowManager::shared().showMainWindow();
    CVMainWindow* window = WindowManager::shared().mainWindow();
    // Qt counts a minimised window as visible, hence the true passed below and no log line.
    window->showMinimized();
    LogCapture logs;
    delegate.applicationShouldHandleReopen(true);
    EXPECT_EQ(logs.entries(QStringLiteral("app")).size(), 0u);
    EXPECT_EQ(WindowManager::shared().mainWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized()) << "a minimised window comes back";

    // Closing only hides the window: the same object must come back, so the pointer stays in use
    // after this.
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
        ASSERT_TRUE(test::roundTrip());
        const auto lines = logs.entries(QStringLiteral("app"));
        // Exactly one line, so a refused link is not also logged as received or as failed in
        // handling.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, Log::Level::Error);
        EXPECT_EQ(lines[0].message, QStringLiteral("URL scheme event missing URL parameter"));
    }
}

TEST(AppDelegateTest, LinkIsLoggedWithoutItsTokens) {
    AppDelegate delegate;
    LogCapture logs;
    // One token is in the query and one in the fragment, so both parts must be cut: what is logged
    // ends at "/done".
    delegate.handleGetURLEvent(
        QStringLiteral("quillory://auth-callback/done?access_token=SECRET1&x=1#refresh_token=SECRET2"));
    // The failure is logged after the call has returned. The wait's own result can be ignored
    // because the count of that line below fails if it never came.
    test::waitUntil([&] { return logs.count(Log::Level::Error, QStringLiteral("Magic-link handling failed")) > 0; });
    EXPECT_EQ(logs.count(Log::Level::Info, QStringLiteral("Received deep link: quillory://auth-callback/done")), 1);
    EXPECT_EQ(logs.count(Log::Level::Error, QStringLiteral("Magic-link handling failed: ")), 1);
    EXPECT_FALSE(logs.allText().contains(QStringLiteral("SECRET")));
}

// A refused link says why where the user is: the main window comes up, and
// signed out its sign-in screen shows the text where its own errors go; over
// the first run, the text comes in a dialog on the window.
TEST(AppDelegateTest, RefusedLinksShowTheirReasonInTheMainWindow) {
    const QString malformed = QStringLiteral("The sign-in link was malformed. Please request a new one.");
    const char* links[] = {
        "quillory://auth callback#access_token=a",                      // no URL at all
        "quillory://auth-callback",                                     // no tokens
        "quillory://auth-callback#access_token=a",                      // one token
        "https://auth-callback#access_token=a&refresh_token=b",         // another scheme
        "quillory://elsewhere#access_token=a&refresh_token=b",          // another host
    };
    // The flag decides where the reason appears, so each link runs twice: once against the sign-in
    // screen and once against the dialog over the first run.
    for (const bool onboarded : {true, false}) {
        UserDefaults::standard().setBool(QString::fromLatin1(RootView::onboardingCompleteKey), onboarded);
        for (const char* link : links) {
            SCOPED_TRACE(std::string(link) + (onboarded ? " (sign-in screen)" : " (first run)"));
            // Hidden again for each link, so that the window seen below was brought up by this
            // one.
            WindowManager::shared().orderOutMainWindow();
            AppDelegate delegate;
            delegate.handleGetURLEvent(QString::fromLatin1(link));
            CVMainWindow* window = nullptr;
            ASSERT_TRUE(test::waitUntil([&] {
                // Asked for again on each try, since there may be no window yet when the wait
                // begins.
                window = WindowManager::shared().mainWindow();
                return window && window->isVisible();
            }));
            if (onboarded) {
                auto* signIn = window->findChild<SignInView*>();
                ASSERT_TRUE(signIn);
                // The text can arrive after the window is already visible, so it needs a wait of
                // its own.
                ASSERT_TRUE(test::waitUntil([&] { return signIn->form()->inlineError().has_value(); }));
                EXPECT_EQ(signIn->form()->inlineError(), malformed);
                EXPECT_TRUE(signIn->form()->errorLine()->isVisibleTo(window));
                signIn->form()->useDifferentEmail();  // clears the line for the next case
            } else {
                CVAlert* box = nullptr;
                ASSERT_TRUE(test::waitUntil([&] {
                    // Looked up by name, so another alert on the window is not mistaken for the
                    // refusal.
                    box = window->findChild<CVAlert*>(QString::fromLatin1(SignInLinkDialogs::refusalName));
                    return box && box->isVisible();
                }));
                EXPECT_EQ(box->title(), malformed);
                box->accept();
                // Lets the answered dialog go before the next link, whose search by the same name
                // could otherwise find this one.
                test::waitUntil([&] { return !window->findChild<CVAlert*>(); });
            }
        }
    }
}

}  // namespace
