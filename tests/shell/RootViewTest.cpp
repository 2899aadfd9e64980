#include <QPushButton>

#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "core/UserDefaults.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/SignInView.h"
#include "shell/RootView.h"

using namespace corvane;

namespace {

TEST(RootViewTest, FirstRunUntilFinishedThenSignInWithoutSession) {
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

TEST(RootViewTest, FinishedFirstRunStartsOnSignInPage) {
    UserDefaults::standard().setBool(QString::fromLatin1(RootView::onboardingCompleteKey), true);
    RootView root;
    EXPECT_EQ(root.screen(), RootView::Screen::signIn);
    UserDefaults::standard().remove(QString::fromLatin1(RootView::onboardingCompleteKey));
}

}  // namespace
