/*
 * Checks which screen the root view shows for a stored onboarding flag, and how it passes from one
 * screen to the next. The tests share the process-wide UserDefaults::standard(), so the flag is
 * set or removed before a RootView is built: the view has already chosen its screen when the
 * constructor returns. Completing the first run stores the flag and changes the current page,
 * while a FadeOutSnapshot child covers the change.
 */
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "account/AuthClient.h"
#include "core/UserDefaults.h"
#include "design/FadeOutSnapshot.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/SignInView.h"
#include "shell/RootView.h"

using namespace corvane;

namespace {

// The root view's first use starts loading the stored session; each test lets
// the keyring answer before it ends, so that no keyring job is left queued
// when the process exits.
class RootViewTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_TRUE(test::waitUntil([] { return AuthClient::shared().isSessionLoaded(); }));
    }
};

TEST_F(RootViewTest, FirstRunUntilFinishedThenSignInWithoutSession) {
    UserDefaults::standard().remove(QString::fromLatin1(RootView::onboardingCompleteKey));
    RootView root;
    root.resize(1100, 720);
    root.show();
    EXPECT_EQ(root.screen(), RootView::Screen::firstRun);
    ASSERT_NE(qobject_cast<OnboardingView*>(root.currentPage()), nullptr);

    root.completeOnboarding();
    EXPECT_TRUE(UserDefaults::standard().boolValue(QString::fromLatin1(RootView::onboardingCompleteKey), false));
    EXPECT_EQ(root.screen(), RootView::Screen::signIn);
    EXPECT_NE(qobject_cast<SignInView*>(root.currentPage()), nullptr);
}

TEST_F(RootViewTest, TheScreenThatGoesFadesOutOverTheOneThatComes) {
    UserDefaults::standard().remove(QString::fromLatin1(RootView::onboardingCompleteKey));
    RootView root;
    root.resize(1100, 720);
    root.show();
    // The rectangle taken next is the one the snapshot must cover, so the page has to be on screen
    // with its real place and size first.
    ASSERT_TRUE(test::waitUntil([&] { return root.currentPage() && root.currentPage()->isVisible(); }));
    const QRect firstRun(root.currentPage()->mapTo(&root, QPoint(0, 0)), root.currentPage()->size());
    root.completeOnboarding();
    ASSERT_EQ(root.screen(), RootView::Screen::signIn);
    // The snapshot deletes itself after fading. The QPointer turns null at that moment, which ends
    // the last wait and keeps the opacity check from reading a dead object.
    QPointer<FadeOutSnapshot> leaving = root.findChild<FadeOutSnapshot*>();
    ASSERT_TRUE(leaving) << "the first run does not vanish at once";
    EXPECT_TRUE(leaving->isVisible());
    EXPECT_EQ(leaving->geometry(), firstRun) << "where the first run was, over the sign-in screen";
    EXPECT_TRUE(test::waitUntil([&] { return leaving && leaving->opacity() < 1; }));
    EXPECT_TRUE(test::waitUntil([&] { return leaving.isNull(); })) << "gone once faded";
    UserDefaults::standard().remove(QString::fromLatin1(RootView::onboardingCompleteKey));
}

TEST_F(RootViewTest, FinishedFirstRunStartsOnSignInPage) {
    // Set before the root is built; the screen is then checked without show().
    UserDefaults::standard().setBool(QString::fromLatin1(RootView::onboardingCompleteKey), true);
    RootView root;
    EXPECT_EQ(root.screen(), RootView::Screen::signIn);
    UserDefaults::standard().remove(QString::fromLatin1(RootView::onboardingCompleteKey));
}

}  // namespace
