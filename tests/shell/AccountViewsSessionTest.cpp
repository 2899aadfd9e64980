// The account views with a real signed-in session in the test keyring.
#include <QTest>

#include "ShellTestSupport.h"
#include "design/CVButton.h"
#include "shell/settings/AccountSettingsForm.h"
#include "shell/settings/CVAccountView.h"
#include "shell/MainShellView.h"
#include "shell/settings/SettingsPopup.h"

using namespace corvane;
using namespace Qt::StringLiterals;
using corvane::test::FixtureService;

namespace {

// Two words before the @ let the tests tell a name made from the address: "ada.lovelace" becomes
// "Ada Lovelace", with the initials "AL".
const QString ada = u"ada.lovelace@example.com"_s;

// Each test starts signed in as ada, with the client, the account store and the service taken from
// ShellTest, so several views can share one session and one store.
class AccountViewsSessionTest : public test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        startSignedIn(ada);
        // A fatal failure here keeps the test body from running without a session.
        ASSERT_TRUE(auth->session().has_value());
    }
    // Changes only the name in the canned row. Call it before a view is shown, since showing one
    // starts the fetch.
    void scriptDisplayName(const QString& name) {
        auto row = test::routes::cannedProfileRow(userOf(ada));
        row.insert(u"display_name"_s, name);
        fixture.script("GET", "/api/profiles_user", FixtureService::json(200, QJsonObject{{u"profiles_user"_s, row}}));
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the checks after
    // the call still run and may fail as well.
    void waitForProfile() { ASSERT_TRUE(test::waitUntil([&] { return account->isProfileLoaded(); })); }
    void waitSignedOut() { ASSERT_TRUE(test::waitUntil([&] { return !auth->session(); })); }
};

}  // namespace

TEST_F(AccountViewsSessionTest, AccountPageShowsTheProfileAndRefreshesOncePerSession) {
    scriptDisplayName(u"  \t "_s);
    CVAccountView page(*auth, *account);
    // Nothing has asked for the profile before show(), so the placeholder is certain to be there
    // still.
    EXPECT_EQ(page.nameLineText(), u"Loading profile…"_s);
    page.show();
    waitForProfile();
    EXPECT_EQ(page.nameLineText(), u"Ada Lovelace"_s);  // blank name: made from the address
    EXPECT_EQ(page.initialsText(), u"AL"_s);
    EXPECT_EQ(page.profileAddressText(), ada);
    EXPECT_EQ(page.sessionAddressText(), ada);
    EXPECT_TRUE(page.signOutButton()->isEnabled());
    EXPECT_FALSE(page.errorText());

    page.hide();
    // A new view on the same store: the count below stays at 1 only if the store, not the view,
    // remembers that this session's profile was fetched.
    CVAccountView second(*auth, *account);
    second.show();
    // A second request would leave over the network unseen: only time passing shows none does.
    QTest::qWait(100);
    EXPECT_EQ(fixture.count("/api/profiles_user"), 1);

    second.signOutButton()->click();
    waitSignedOut();
    EXPECT_EQ(second.sessionAddressText(), u"Not signed in"_s);
    EXPECT_EQ(second.profileAddressText(), u"Not signed in"_s);
    EXPECT_FALSE(second.signOutButton()->isEnabled());
}

TEST_F(AccountViewsSessionTest, AccountFormFollowsTheSessionAndTheStoreError) {
    int mainWindowShown = 0;
    AccountSettingsForm form(*auth, *account, [&] { ++mainWindowShown; });
    EXPECT_EQ(form.signedInText(), ada);
    EXPECT_FALSE(form.showsSignInButton());
    EXPECT_TRUE(form.signOutButton()->isEnabled());
    EXPECT_FALSE(form.errorText());

    form.show();
    waitForProfile();
    // Fails one PATCH. The first save leaves an error in the store for the form to repeat, and the
    // second gets the normal reply.
    fixture.scriptOnce("PATCH", "/api/profiles_user", FixtureService::json(503, QJsonObject{}));
    test::await(account->saveDisplayName(u"Ada"_s));
    ASSERT_TRUE(account->inlineError());
    EXPECT_EQ(form.errorText(), account->inlineError());
    test::await(account->saveDisplayName(u"Ada"_s));  // succeeds, which clears the error
    EXPECT_FALSE(form.errorText());

    form.signOutButton()->click();
    waitSignedOut();
    EXPECT_EQ(form.signedInText(), u"Not signed in"_s);
    EXPECT_TRUE(form.showsSignInButton());
    EXPECT_FALSE(form.signOutButton()->isEnabled());
    // Sign-in does not happen in the form: the click only runs the callback given to the
    // constructor, once.
    form.signInButton()->click();
    EXPECT_EQ(mainWindowShown, 1);
}

// The order is what counts here, so the setter notes whether the session was gone at the very
// moment the popup asked to close. Checking after the wait could not tell a popup that closed too
// early.
TEST_F(AccountViewsSessionTest, PopupClosesOnlyAfterTheSignOutHasFinished) {
    bool presented = true;
    bool sessionGoneWhenClosed = false;
    Binding<bool> binding{[&] { return presented; },
                          [&](bool v) {
                              presented = v;
                              sessionGoneWhenClosed = !auth->session();
                          }};
    SettingsPopup popup(binding, SettingsSection::account, *auth, *account);
    popup.show();
    waitForProfile();
    EXPECT_EQ(popup.emailLineText(), ada);
    EXPECT_EQ(popup.initialsText(), u"AL"_s);
    EXPECT_TRUE(popup.signOutButton()->isEnabled());

    popup.signOutButton()->click();
    // The click only starts the sign-out: the popup must still be open when it returns.
    EXPECT_TRUE(presented);
    ASSERT_TRUE(test::waitUntil([&] { return !presented; }));
    EXPECT_TRUE(sessionGoneWhenClosed);
    // The popup object is still alive, as closing only wrote false to the binding, so its texts
    // can be read after the sign-out.
    EXPECT_EQ(popup.emailLineText(), u"Not signed in"_s);
    EXPECT_FALSE(popup.signOutButton()->isEnabled());
}

// The same name rule as on the account page, now in the shell's account menu: "\n" is no name, so
// the address supplies "Ada Lovelace" and "AL".
TEST_F(AccountViewsSessionTest, ShellAccountPopoverShowsTheSignedInUser) {
    scriptDisplayName(u"\n"_s);
    MainShellView shell(*history, MainShellView::Services{*auth, *account, *memories, {}});
    shell.resize(1100, 720);
    // Read before show(), while the profile has not been asked for. The menu must then change by
    // itself once the store has loaded it.
    EXPECT_EQ(shell.accountMenuNameText(), u"Loading profile…"_s);
    shell.show();
    waitForProfile();
    EXPECT_EQ(shell.accountMenuNameText(), u"Ada Lovelace"_s);  // a line break alone counts as blank here
    EXPECT_EQ(shell.accountMenuEmailText(), ada);
    EXPECT_EQ(shell.accountMenuInitials(), u"AL"_s);
}
