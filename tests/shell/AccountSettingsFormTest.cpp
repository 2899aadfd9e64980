/*
 * Runs AccountSettingsForm on an AuthClient and an AccountStore that talk to a local fixture
 * service. start() builds the chain in the order its parts depend on each other: stored session,
 * client, store, then form. The tests show the form, click its buttons or script a service reply,
 * and wait until the client or the store reports the new state before they read the form's texts
 * and buttons. That wait matters because requests and sign-out finish some time after the call
 * that began them.
 */
#include <QDateTime>
#include <QLayout>
#include <QTemporaryDir>

#include <QCoroTask>
#include <gtest/gtest.h>

#include <memory>

#include "AccountTestSupport.h"
#include "QtTestSupport.h"
#include "account/AccountStore.h"
#include "account/AuthClient.h"
#include "core/UserDefaults.h"
#include "shell/settings/AccountSettingsForm.h"
#include "design/CVButton.h"
#include "design/CVText.h"

using namespace corvane;
using namespace Qt::StringLiterals;
using corvane::test::FixtureService;

namespace {

// The account tab on a real signed-in session and a real account store,
// against the fixture service.
class AccountSettingsFormTest : public ::testing::Test {
protected:
    // Set before start() builds the client and the store, and removed again in TearDown() so that
    // the address does not outlive the fixture behind it.
    void SetUp() override { qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8()); }
    void TearDown() override { qunsetenv("QUILLORY_SERVICE_URL"); }

    // The session is saved before the client exists, because the client loads it on launch. With
    // nullopt the keychain is left as it is, so a signed-out start depends on it being empty
    // already.
    void start(std::optional<StoredSession> stored) {
        if (stored) QCoro::waitFor(keychain.save(*stored));
        auth = std::make_unique<AuthClient>(keychain, test::fixtureBackend(fixture));
        // The keyring answers the launch load before anything looks at the session.
        corvane::test::waitUntil([&] { return auth->isSessionLoaded(); }, 20000);
        auth->installAsAccessTokenProvider();
        // Not following the session: only the form asks this store to refresh.
        store = std::make_unique<AccountStore>(AccountStore::Service::live(*auth), defaults, nullptr);
        form = std::make_unique<AccountSettingsForm>(*auth, *store, [this] { ++signInRequests; });
        form->resize(480, 360);
    }
    // The address replaces only the e-mail: nullopt gives a session that exists but has no address
    // to show. The time passed in is 3600 seconds ahead of now.
    static StoredSession session(std::optional<QString> email) {
        auto s = test::fixtureSession(u"ada@example.com"_s, double(QDateTime::currentSecsSinceEpoch()) + 3600);
        s.email = std::move(email);
        return s;
    }

    // Members are destroyed in reverse order, so form, store and client go before the keychain,
    // the defaults and the service they use. dir must also stay above defaults, whose initializer
    // reads its path.
    FixtureService fixture;
    test::TestKeychain keychain;
    QTemporaryDir dir;
    UserDefaults defaults{dir.path() + u"/prefs.ini"_s};
    std::unique_ptr<AuthClient> auth;
    std::unique_ptr<AccountStore> store;
    std::unique_ptr<AccountSettingsForm> form;
    int signInRequests = 0;
};

TEST_F(AccountSettingsFormTest, SignedInRowFollowsTheSession) {
    // The middle case separates two rules: the row and the sign-in button go by the e-mail, while
    // the sign-out button goes by the session. Without an address both buttons are therefore
    // usable.
    const struct {
        const char* name;
        std::optional<StoredSession> stored;
        QString row;
        bool signInShown;
        bool signOutEnabled;
    } cases[] = {
        {"with e-mail", session(u"ada@example.com"_s), u"ada@example.com"_s, false, true},
        {"without e-mail", session(std::nullopt), u"Not signed in"_s, true, true},
        {"signed out", std::nullopt, u"Not signed in"_s, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.stored);
        form->show();
        EXPECT_EQ(form->signedInText(), c.row);
        EXPECT_EQ(form->signInButton()->isVisible(), c.signInShown);
        EXPECT_EQ(form->signOutButton()->isEnabled(), c.signOutEnabled);
        EXPECT_FALSE(form->errorText());
        if (c.signInShown) {
            form->signInButton()->click();
            EXPECT_EQ(signInRequests, 1);
            signInRequests = 0;
        }
        // Taken down from the form backwards. Left to the next start(), the old client would be
        // replaced first, while the old store and form still existed.
        form.reset();
        store.reset();
        auth.reset();
        // Emptied for the signed-out case, which saves nothing and would otherwise find the
        // session of the case before it.
        QCoro::waitFor(keychain.removeItem());
    }
}

TEST_F(AccountSettingsFormTest, EachAppearanceAsksTheStoreWhichFetchesOncePerSession) {
    start(session(u"ada@example.com"_s));
    EXPECT_FALSE(store->isProfileLoaded());
    form->show();
    ASSERT_TRUE(test::waitUntil([&] { return store->isProfileLoaded(); }));
    EXPECT_EQ(fixture.count("/api/profiles_user"), 1);

    form->hide();
    form->show();
    QCoreApplication::processEvents();
    // A third request to refresh, awaited so that a fetch it started would be over before the
    // count is read.
    test::await(store->refreshIfNeeded());
    EXPECT_EQ(fixture.count("/api/profiles_user"), 1);
}

TEST_F(AccountSettingsFormTest, StoreErrorShowsBetweenTheRowAndSignOutUntilCleared) {
    start(session(u"ada@example.com"_s));
    form->show();
    ASSERT_TRUE(test::waitUntil([&] { return store->isProfileLoaded(); }));

    // Answers one PATCH only, so the second setHistoryEnabled() below succeeds and clears the
    // error.
    fixture.scriptOnce("PATCH", "/api/profiles_user", FixtureService::json(500, std::string(R"({"error":"boom"})")));
    test::await(store->setHistoryEnabled(false));
    ASSERT_TRUE(store->inlineError());
    ASSERT_TRUE(form->errorText());
    EXPECT_EQ(*form->errorText(), *store->inlineError());
    EXPECT_TRUE(form->errorSection()->isVisible());
    // Layout order: header, signed-in row, error, sign-out.
    const auto top = [&](QWidget* w) { return w->mapTo(form.get(), QPoint(0, 0)).y(); };
    // One past the widget's last pixel row, so the strict comparisons below demand a gap: a row at
    // 40 that is 20 high ends at 60, and the next widget must start at 61 or lower down.
    const auto bottom = [&](QWidget* w) { return top(w) + w->height(); };
    QWidget* signedInRow = form->layout()->itemAt(0)->widget();
    ASSERT_TRUE(signedInRow);
    EXPECT_LT(bottom(signedInRow), top(form->errorSection()));
    EXPECT_LT(bottom(form->errorSection()), top(form->signOutButton()));
    if (qEnvironmentVariableIsSet("QUILLORY_SHOT_DIR"))
        form->grab().save(qEnvironmentVariable("QUILLORY_SHOT_DIR") + u"/account-error.png"_s);

    test::await(store->setHistoryEnabled(false));
    EXPECT_FALSE(store->inlineError());
    EXPECT_FALSE(form->errorText());
}

TEST_F(AccountSettingsFormTest, SignOutSwitchesTheFormWithoutReopening) {
    start(session(u"ada@example.com"_s));
    form->show();
    form->signOutButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !auth->isSignedIn(); }));
    EXPECT_EQ(form->signedInText(), u"Not signed in"_s);
    EXPECT_TRUE(form->signInButton()->isVisible());
    EXPECT_FALSE(form->signOutButton()->isEnabled());
    // Signing out must also remove the stored session, or the next launch would restore it.
    EXPECT_FALSE(keychain.raw());
}

}  // namespace
