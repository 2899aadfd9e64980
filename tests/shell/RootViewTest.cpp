#include <QPushButton>

#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "core/UserDefaults.h"
#include "shell/FirstRunPage.h"
#include "shell/RootView.h"
#include "shell/SignInPage.h"

using namespace corvane;

namespace {

TEST(RootViewTest, FirstRunUntilFinishedThenSignInWithoutSession) {
    UserDefaults::standard().remove(QString::fromLatin1(RootView::onboardingCompleteKey));
    RootView root;
    root.resize(1100, 720);
    root.show();
    EXPECT_EQ(root.screen(), RootView::Screen::firstRun);
    auto* firstRun = qobject_cast<FirstRunPage*>(root.currentPage());
    ASSERT_NE(firstRun, nullptr);

    firstRun->finishButton()->click();
    EXPECT_TRUE(UserDefaults::standard().boolValue(QString::fromLatin1(RootView::onboardingCompleteKey), false));
    EXPECT_EQ(root.screen(), RootView::Screen::signIn);
    EXPECT_NE(qobject_cast<SignInPage*>(root.currentPage()), nullptr);
}

TEST(RootViewTest, FinishedFirstRunStartsOnSignInPage) {
    UserDefaults::standard().setBool(QString::fromLatin1(RootView::onboardingCompleteKey), true);
    RootView root;
    EXPECT_EQ(root.screen(), RootView::Screen::signIn);
    UserDefaults::standard().remove(QString::fromLatin1(RootView::onboardingCompleteKey));
}

}  // namespace
