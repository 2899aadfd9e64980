/*
 * Drives the main window's notices from real causes: settings that cannot be written and a session
 * the keyring refuses. The first test makes both stores fail, lets the notices watch them, then
 * causes each failure in turn and checks what is shown, dismissed and withdrawn. The second posts
 * a notice directly and checks the window's geometry. The notices must be watching before a
 * failure occurs, so the first test connects them before it touches either store.
 */
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "FixtureService.h"
#include "MemoryKeychain.h"
#include "QtTestSupport.h"
#include "account/AuthClient.h"
#include "app/CVMainWindow.h"
#include "app/MainWindowNotices.h"
#include "core/UserDefaults.h"
#include "design/CVButton.h"
#include "routes/FixtureRoutes.h"

using namespace corvane;
using Kind = MainWindowNotices::Kind;

namespace {

// A keyring that takes nothing, as when the user cancels its prompt.
class RefusingKeychain : public test::MemoryKeychain {
public:
    // Tests may flip this at any point; the next write follows the new value, so one keychain can
    // refuse a first sign-in and keep a second.
    bool refuses = true;

protected:
    // Only writing is overridden. A refusal comes back as an error value rather than an exception,
    // and nothing reaches the memory store; otherwise the base class does the write.
    QCoro::Task<std::expected<void, QString>> writeItem(QByteArray data) const override {
        if (refuses) co_return std::unexpected(QStringLiteral("The prompt was dismissed."));
        auto writing = MemoryKeychain::writeItem(std::move(data));
        co_return co_await std::move(writing);
    }
};

// Sends a real left click to the button found by its object name. A failed assertion here leaves
// only this helper, so the calling test goes on.
void clickDismiss(MainWindowNotices* notices) {
    auto* dismiss = notices->findChild<CVButton*>(QStringLiteral("noticeDismiss"));
    ASSERT_TRUE(dismiss);
    QTest::mouseClick(dismiss, Qt::LeftButton);
}

// The main window says once what this run cannot keep, and keeps working.
TEST(MainWindowNoticesTest, WhatCannotBeKeptIsSaidOnceInTheMainWindow) {
    test::FixtureService fixture;
    qputenv("QUILLORY_AUTH_URL", fixture.baseUrl().toUtf8());
    qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8());
    RefusingKeychain keychain;
    AuthClient auth(keychain, {fixture.baseUrl(), QStringLiteral("test-key")});
    QTemporaryDir dir;
    // An ordinary file stands where the settings path needs a folder. No folder can be made
    // beneath a file, whatever the user's rights, so writing the settings fails even when the
    // tests run as root.
    QFile blocker(dir.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UserDefaults defaults(blocker.fileName() + QStringLiteral("/corvane/quillory.ini"));

    CVMainWindow window(new QWidget);
    auto* notices = window.notices();
    notices->watch(defaults, auth);
    window.show();
    EXPECT_FALSE(notices->isVisible()) << "nothing to say yet";

    defaults.setString(QStringLiteral("Corvane.modelTier"), QStringLiteral("great"));
    EXPECT_TRUE(notices->isShowing(Kind::settingsNotSaved));
    EXPECT_TRUE(notices->isVisible());
    clickDismiss(notices);
    // This write fails like the first, yet the dismissed notice stays away. The new value must
    // still be readable for this run, which shows that a failed save does not undo the change.
    defaults.setString(QStringLiteral("Corvane.modelTier"), QStringLiteral("good"));
    EXPECT_FALSE(notices->isShowing(Kind::settingsNotSaved)) << "said once";
    EXPECT_EQ(defaults.string(QStringLiteral("Corvane.modelTier")), QStringLiteral("good"));

    // The keychain still refuses here, so the session exists in memory only: signed in, but not
    // remembered.
    const auto signedIn = test::await(auth.signInWithEmailCode(QStringLiteral("ada@example.com"),
                                                               QString::fromLatin1(test::routes::validEmailCode)));
    EXPECT_TRUE(signedIn) << "the sign-in works for this run";
    EXPECT_TRUE(auth.isSignedIn());
    EXPECT_FALSE(auth.isSessionRemembered());
    EXPECT_TRUE(notices->isShowing(Kind::sessionNotRemembered));

    // Signing out removes the cause; a later sign-in that is kept says nothing.
    test::await(auth.signOut());
    // Nobody clicked dismiss this time; the notice goes because there is no longer a session to
    // lose.
    EXPECT_FALSE(notices->isShowing(Kind::sessionNotRemembered));
    keychain.refuses = false;
    ASSERT_TRUE(test::await(auth.signInWithEmailCode(QStringLiteral("ada@example.com"),
                                                     QString::fromLatin1(test::routes::validEmailCode))));
    EXPECT_TRUE(auth.isSessionRemembered());
    EXPECT_FALSE(notices->isShowing(Kind::sessionNotRemembered));
    EXPECT_FALSE(notices->isVisible());
}

// A notice takes no room from the content: at the smallest window the window
// grows by it instead of the content scrolling under it.
TEST(MainWindowNoticesTest, ANoticeLeavesTheContentWholeAtTheSmallestWindow) {
    auto* content = new QWidget;
    // The content is given a firm minimum height, so any room a notice took from it would show as
    // a viewport lower than 620 or as a scroll bar.
    content->setMinimumSize(880, 620);
    CVMainWindow window(content);
    window.resize(CVMainWindow::minimumContentWidth, CVMainWindow::minimumContentHeight);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* scroller = window.findChild<QScrollArea*>();
    ASSERT_TRUE(scroller);
    window.notices()->post(Kind::sessionNotRemembered);
    // Layout settles over several events, so the sizes are polled. A notice height above zero is
    // required too, since the content would trivially fit before the notice has been laid out.
    EXPECT_TRUE(test::waitUntil([&] {
        return window.notices()->isVisible() && window.notices()->height() > 0 &&
               scroller->viewport()->height() >= content->minimumHeight() && !scroller->verticalScrollBar()->isVisible();
    })) << "the content has " << scroller->viewport()->height() << " of its " << content->minimumHeight() << " px";

    // Once it is dismissed, the window may be as small as before.
    clickDismiss(window.notices());
    // The height added for the notice must not stay behind as a larger minimum.
    EXPECT_EQ(window.minimumHeight(), CVMainWindow::minimumContentHeight);
}

}  // namespace
