/*
 * Drives AuthClient through launch, token refresh, sign-in and sign-out against a local HTTP
 * fixture and test keychains. A typical test saves a StoredSession, lets launch() build a client
 * that restores it, and then acts on that client. Results are read from the client's session, the
 * stored record, the requests the fixture received and the captured log, because these must agree
 * after a change. The record has to be saved before the client is built, and replies have to be
 * set up before the call they answer. Launching a second client on the same keychain stands for
 * the next start of the app.
 */
#include <QDateTime>
#include <QSignalSpy>

#include <QCoroTask>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "AccountTestSupport.h"
#include "QtTestSupport.h"
#include "account/AccessToken.h"
#include "account/AuthClient.h"
#include "account/MagicLinkClient.h"
#include "account/NetworkError.h"
#include "core/Log.h"
#include "core/Scheduler.h"

using namespace corvane;
using corvane::test::FixtureService;
using corvane::test::TestKeychain;
namespace routes = corvane::test::routes;

namespace {

double realNow() { return double(QDateTime::currentSecsSinceEpoch()); }

// QCoro tasks start running when called, so a test can go on while the token request is pending
// and poll `out`. The outer optional tells whether the call has ended; the inner one holds the
// token, or nothing when signed out. `out` must outlive the call.
QCoro::Task<> collectToken(AuthClient* client, std::optional<std::optional<QString>>* out) {
    *out = co_await client->validAccessToken();
}

// Lets a test watch a link that is still undecided: `out` stays empty until handleDeepLink()
// returns. The URL is taken by value so that the suspended coroutine does not refer to the
// caller's temporary.
QCoro::Task<> collectLink(AuthClient* client, QUrl url, std::optional<std::expected<void, SignInError>>* out) {
    *out = co_await client->handleDeepLink(std::move(url));
}

class AuthClientTest : public ::testing::Test {
protected:
    // The email-code calls are given no address by the tests, so they find the fixture through
    // this variable. It applies to the whole process, which is why TearDown() removes it.
    void SetUp() override { qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8()); }
    void TearDown() override { qunsetenv("QUILLORY_SERVICE_URL"); }

    // Returns a client whose restore has ended, so tests can count requests and compare sessions
    // without racing the launch. A timeout is recorded as a failure, but the client is still
    // returned. Without a backend argument the client talks to the fixture.
    std::unique_ptr<AuthClient> launch(SessionKeychain& store, std::optional<AuthBackendClient::Config> backend = std::nullopt) {
        auto client = std::make_unique<AuthClient>(store, backend.value_or(test::fixtureBackend(fixture)));
        // The keyring's helper process can be slow to answer on a busy machine.
        EXPECT_TRUE(test::waitUntil([&] { return client->isRestoreDone(); }, 20000));
        return client;
    }
    std::unique_ptr<AuthClient> launch() { return launch(keychain); }

    // Answers refreshes as usual, but only after `seconds`.
    void slowRefreshes(double seconds) {
        // The delay is captured by value because the handler runs long after this function has
        // returned. The usual route still builds the answer, so the tokens are real ones for the
        // fixture and only arrive late.
        fixture.handle("POST", "/auth/v1/token", [seconds](const FixtureService::Request& r) {
            auto reply = *routes::authRoutes(r);
            reply.delaySeconds = seconds;
            return reply;
        });
    }

    // Answers refreshes as usual, but only once the test lets them go.
    void heldRefreshes() {
        refreshesHeld = true;
        fixture.handle("POST", "/auth/v1/token", [this](const FixtureService::Request& r) {
            // The wait is bounded: 6000 rounds of 5 ms are about 30 seconds, so a test that fails
            // before releasing the refresh does not block the fixture's thread for good. The flag
            // is atomic because the test changes it from another thread.
            for (int i = 0; refreshesHeld && i < 6000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return *routes::authRoutes(r);
        });
    }

    QUrl link(const StoredSession& s, const QString& extra = QString()) const {
        // The three texts are filled in by a single arg() call. With chained calls, a percent
        // sequence inside `extra`, such as the %20 in "&expires_at=%20100", could be taken for a
        // place marker. `extra` has to bring its own leading "&".
        return QUrl(u"quillory://auth-callback#access_token=%1&refresh_token=%2%3"_qs.arg(s.accessToken, s.refreshToken, extra));
    }

    // Read by the fixture's thread, so it outlives it.
    std::atomic<bool> refreshesHeld = false;
    FixtureService fixture;
    TestKeychain keychain;
    const QString ada = u"ada@example.com"_qs;
    const QString bob = u"bob@example.com"_qs;
};

}  // namespace

TEST_F(AuthClientTest, LaunchPublishesTheStoredSessionThenRestoresIt) {
    const auto stored = test::fixtureSession(ada, realNow() + 3600);
    QCoro::waitFor(keychain.save(stored));
    LogCapture logs;
    // Built directly and not through launch(), which would return only after the restore. The
    // slots below must be connected before the event loop runs and the signals fire.
    AuthClient client(keychain, test::fixtureBackend(fixture));
    // Optional, so that a signal that never fires leaves it empty and fails the comparison with 0.
    std::optional<int> backendCallsWhenLoaded;
    QObject::connect(&client, &AuthClient::sessionLoaded, [&] { backendCallsWhenLoaded = fixture.count("/auth/v1/user"); });
    // What waits for the restore hears of it once, after the session was taken up.
    std::vector<int> restoredWhenFinished;
    QObject::connect(&client, &AuthClient::restoreFinished, [&] {
        // The log is counted at the moment of the signal. One entry of 1 means a single signal,
        // sent after the restore was logged; a signal sent too early would give 0, and a repeated
        // one a second entry.
        restoredWhenFinished.push_back(logs.count(Log::Level::Info, u"Restored Supabase session for user="_qs + stored.userId, u"auth"_qs));
    });
    ASSERT_TRUE(test::waitUntil([&] { return client.isSessionLoaded(); }));
    EXPECT_EQ(client.session(), stored);
    EXPECT_EQ(backendCallsWhenLoaded, 0) << "published before any backend call";

    ASSERT_TRUE(test::waitUntil([&] { return client.isRestoreDone(); }));
    EXPECT_EQ(restoredWhenFinished, std::vector<int>{1});
    const auto confirm = fixture.requests("/auth/v1/user");
    ASSERT_EQ(confirm.size(), 1u);
    EXPECT_EQ(confirm[0].header("apikey"), "test-publishable-key");
    EXPECT_EQ(confirm[0].header("Authorization"), "Bearer " + stored.accessToken.toStdString());
    EXPECT_EQ(logs.count(Log::Level::Info, u"Restored Supabase session for user="_qs + stored.userId, u"auth"_qs), 1);
    EXPECT_EQ(fixture.count("/auth/v1/token"), 0) << "an hour left: no refresh";
    EXPECT_EQ(test::await(client.validAccessToken()), stored.accessToken);
    EXPECT_FALSE(logs.allText().contains(stored.accessToken));
}

TEST_F(AuthClientTest, LaunchRestoreRefreshesOnlyADueToken) {
    // 30 seconds left is inside the sixty-second window and costs one refresh; 300 is outside it.
    // An unknown expiry does not count as due at launch, although it does for a later token
    // request.
    const struct {
        std::optional<double> expiresIn;
        int refreshes;
    } cases[] = {{30, 1}, {300, 0}, {std::nullopt, 0}};
    for (const auto& c : cases) {
        auto stored = test::fixtureSession(ada, realNow() + 3600);
        // Only the record's expiry is changed. The access token itself still has an hour, so the
        // backend client has no reason to refresh it and the count shows the decision made from
        // the record.
        stored.expiresAt = c.expiresIn ? std::optional<double>(realNow() + *c.expiresIn) : std::nullopt;
        QCoro::waitFor(keychain.save(stored));
        // The keychain and the fixture are shared by the cases, so requests of the previous launch
        // must be forgotten before counting.
        fixture.clearRequests();
        auto client = launch();
        EXPECT_EQ(fixture.count("/auth/v1/token"), c.refreshes) << c.expiresIn.value_or(-1);
        if (c.refreshes) {
            ASSERT_TRUE(client->session());
            EXPECT_NE(client->session()->accessToken, stored.accessToken);
            EXPECT_NEAR(*client->session()->expiresAt, realNow() + 3600, 5);
            EXPECT_EQ(client->session()->userId, stored.userId);
            EXPECT_EQ(client->session()->email, stored.email);
            // The refreshed token is handed out before the keyring has it.
            EXPECT_TRUE(test::waitUntil([&] { return keychain.lastKnown() == client->session(); }, 20000));
            EXPECT_EQ(QCoro::waitFor(keychain.load()), client->session()) << "the refreshed session is saved";
            const auto body = fixture.requests("/auth/v1/token").at(0);
            EXPECT_EQ(body.query, "grant_type=refresh_token");
            EXPECT_EQ(body.json().value(u"refresh_token"_qs).toString(), stored.refreshToken);
        } else {
            EXPECT_EQ(client->session(), stored);
        }
    }
}

TEST_F(AuthClientTest, RefusedRestoreKeepsTheStoredRecord) {
    auto stored = test::fixtureSession(ada, realNow() + 3600);
    // The backend cannot accept this token, yet the refusal is only logged. The user stays signed
    // in with the stored record, and a failed confirmation at launch is not treated as a sign-out.
    stored.accessToken = u"not-a-token"_qs;
    QCoro::waitFor(keychain.save(stored));
    LogCapture logs;
    auto client = launch();
    EXPECT_EQ(logs.count(Log::Level::Error, u"Supabase setSession failed: invalid JWT"_qs, u"auth"_qs), 1);
    EXPECT_EQ(client->session(), stored);
}

TEST_F(AuthClientTest, RestoreOfAnExpiredTokenKeepsTheRefreshedPair) {
    // The backend refreshes an expired access token while taking the session;
    // the stored refresh token is used up by that, so the new pair is kept.
    auto stored = test::fixtureSession(ada, realNow() - 10);
    // The token ran out ten seconds ago while the record claims another hour. The client's own
    // check therefore sees nothing due, and the single refresh counted below comes from the
    // backend client taking up the session.
    stored.expiresAt = realNow() + 3600;
    QCoro::waitFor(keychain.save(stored));
    auto client = launch();
    EXPECT_EQ(fixture.count("/auth/v1/token"), 1);
    ASSERT_TRUE(client->session());
    EXPECT_NE(client->session()->refreshToken, stored.refreshToken);
    EXPECT_EQ(QCoro::waitFor(keychain.load()), client->session());
}

TEST_F(AuthClientTest, TokensAreRefreshedWithinSixtySecondsOfExpiryAndNotBefore) {
    // The manual clock must be in place before the client is launched. It starts at the real time,
    // since the expiry is worked out from that, and is then moved by hand to either side of the
    // limit.
    ScopedManualScheduler clock;
    clock.scheduler.setWallTime(realNow());
    auto stored = test::fixtureSession(ada, realNow() + 3600);
    QCoro::waitFor(keychain.save(stored));
    auto client = launch();
    const double expiry = *stored.expiresAt;

    // With 61 seconds left the old token is handed out; one second later, with 60 left, it is
    // replaced. The limit itself belongs to the refreshing side.
    clock.scheduler.setWallTime(expiry - 61);
    EXPECT_EQ(test::await(client->validAccessToken()), stored.accessToken);
    EXPECT_EQ(fixture.count("/auth/v1/token"), 0);

    clock.scheduler.setWallTime(expiry - 60);
    const auto fresh = test::await(client->validAccessToken());
    EXPECT_EQ(fixture.count("/auth/v1/token"), 1) << "exactly 60 s left counts as due";
    ASSERT_TRUE(fresh);
    EXPECT_NE(*fresh, stored.accessToken);
    EXPECT_EQ(client->session()->accessToken, *fresh);

    // Without a known expiry the launch does not refresh, but the first token
    // request does, and the session then carries the backend's expiry. The
    // refreshed session is stored after the token is handed out: that write
    // lands first, or it would replace the record written here.
    ASSERT_TRUE(test::waitUntil([&] { return keychain.lastKnown() && keychain.lastKnown()->accessToken == *fresh; }, 20000));
    // Copied from the current session and not from `stored`, because the refresh above replaced
    // the token pair. Only the expiry is taken away.
    auto noExpiry = *client->session();
    noExpiry.expiresAt.reset();
    QCoro::waitFor(keychain.save(noExpiry));
    fixture.clearRequests();
    auto second = launch();
    EXPECT_EQ(fixture.count("/auth/v1/token"), 0);
    test::await(second->validAccessToken());
    EXPECT_EQ(fixture.count("/auth/v1/token"), 1);
    EXPECT_TRUE(second->session()->expiresAt);
}

TEST_F(AuthClientTest, ConcurrentCallersShareOneRefresh) {
    auto stored = test::fixtureSession(ada, realNow() + 3600);
    // Without an expiry the first token request has to refresh, while the launch does not. Several
    // tests below use this to get a refresh at a moment of their choosing.
    stored.expiresAt.reset();
    QCoro::waitFor(keychain.save(stored));
    auto client = launch();
    // Set after the launch, so that only the calls below are slowed. The 0.3 seconds keep the
    // first refresh open while the other two callers arrive and join it.
    slowRefreshes(0.3);

    // Sized before the calls start, because the coroutines keep pointers to its elements and a
    // growing vector would move them.
    std::vector<std::optional<std::optional<QString>>> results(3);
    std::vector<QCoro::Task<>> calls;
    for (auto& r : results) calls.push_back(collectToken(client.get(), &r));
    ASSERT_TRUE(test::waitUntil([&] { return std::ranges::all_of(results, [](const auto& r) { return r.has_value(); }); }));
    EXPECT_EQ(fixture.count("/auth/v1/token"), 1);
    ASSERT_TRUE(*results[0]);
    for (const auto& r : results) EXPECT_EQ(*r, *results[0]);
    EXPECT_EQ(client->session()->accessToken, **results[0]);
}

TEST_F(AuthClientTest, RefreshFinishingAfterSignOutOrAnotherSignInIsDropped) {
    auto stored = test::fixtureSession(ada, realNow() + 3600);
    stored.expiresAt.reset();
    QCoro::waitFor(keychain.save(stored));
    auto client = launch();
    heldRefreshes();
    LogCapture logs;

    std::optional<std::optional<QString>> token;
    auto call = collectToken(client.get(), &token);
    // The sign-out must fall in the middle of a refresh, so the test waits until the request has
    // reached the fixture. Signing out earlier would leave no refresh to drop.
    ASSERT_TRUE(test::waitUntil([&] { return fixture.count("/auth/v1/token") >= 1; }));
    test::await(client->signOut());
    refreshesHeld = false;
    ASSERT_TRUE(test::waitUntil([&] { return token.has_value(); }));
    // The refresh itself succeeds once released, but its session is gone by then. The waiting
    // caller gets no token, and the new pair is neither published nor stored.
    EXPECT_FALSE(*token);
    EXPECT_FALSE(client->session());
    EXPECT_FALSE(keychain.raw()) << "never saved after the sign-out";
    EXPECT_EQ(logs.count(Log::Level::Info, u"Dropped a token refresh"_qs), 1);

    // The same while another user signs in: the new user's session stands.
    QCoro::waitFor(keychain.save(stored));
    auto second = launch();
    std::optional<std::optional<QString>> late;
    fixture.clearRequests();
    // The holding handler is still installed from the first half; raising the flag again is
    // enough. It is raised only after the second launch.
    refreshesHeld = true;
    auto call2 = collectToken(second.get(), &late);
    ASSERT_TRUE(test::waitUntil([&] { return fixture.count("/auth/v1/token") >= 1; }));
    ASSERT_TRUE(test::await(second->signInWithEmailCode(bob, QString::fromLatin1(routes::validEmailCode))));
    const auto bobSession = second->session();
    refreshesHeld = false;
    ASSERT_TRUE(test::waitUntil([&] { return late.has_value(); }));
    EXPECT_EQ(second->session(), bobSession);
    EXPECT_EQ(QCoro::waitFor(keychain.load()), bobSession);
    // The caller that asked while Ada was signed in gets Bob's token, the one valid when its
    // refresh ended, and not the token refreshed for Ada.
    EXPECT_EQ(*late, bobSession->accessToken);
}

TEST_F(AuthClientTest, SessionMissingAnswerSignsOut) {
    auto stored = test::fixtureSession(ada, realNow() + 3600);
    stored.expiresAt.reset();
    // The fixture does not know this refresh token, so the refresh is answered as a lost session.
    // Unlike a server failure, that cannot be cured by trying again, so session and record are
    // both removed.
    stored.refreshToken = u"revoked-elsewhere"_qs;
    QCoro::waitFor(keychain.save(stored));
    auto client = launch();
    QSignalSpy accountChanges(client.get(), &AuthClient::accountChanged);
    LogCapture logs;
    EXPECT_FALSE(test::await(client->validAccessToken()));
    EXPECT_FALSE(client->session());
    EXPECT_FALSE(keychain.raw());
    EXPECT_EQ(accountChanges.count(), 1);
    EXPECT_EQ(logs.count(Log::Level::Error, u"Refresh failed permanently (sessionMissing); clearing stored credentials"_qs), 1);
    // Asking again stays without a token and raises no second accountChanged, since nobody is
    // signed in any more.
    EXPECT_FALSE(test::await(client->validAccessToken()));
    EXPECT_EQ(fixture.count("/auth/v1/logout"), 0) << "the backend is not asked to sign out";
}

TEST_F(AuthClientTest, TransientRefreshFailureKeepsTheOldToken) {
    auto stored = test::fixtureSession(ada, realNow() + 3600);
    stored.expiresAt.reset();
    QCoro::waitFor(keychain.save(stored));
    auto client = launch();
    // The raw bytes are compared, not just the parsed session, so even a rewrite of the record
    // would show if it changed the stored form.
    const QByteArray before = *keychain.raw();
    const struct {
        int status;
        std::string body;
    } cases[] = {{503, "upstream down"}, {500, R"({"code":500,"error_code":"unexpected_failure","msg":"Database error"})"}};
    // Both cases use the same client. The first failure must leave the expiry unknown and the
    // session in place, or the second call would not try a refresh at all.
    for (const auto& c : cases) {
        FixtureService::Reply failure;
        failure.status = c.status;
        failure.body = c.body;
        fixture.scriptOnce("POST", "/auth/v1/token", failure);
        LogCapture logs;
        EXPECT_EQ(test::await(client->validAccessToken()), stored.accessToken);
        EXPECT_EQ(client->session(), stored);
        EXPECT_EQ(keychain.raw(), before);
        EXPECT_EQ(logs.count(Log::Level::Error, u"Refresh failed transiently; keeping stale token: "_qs), 1);
    }
}

TEST_F(AuthClientTest, SignOutRevokesEverywhereAndEndsSignedOutEvenOffline) {
    const auto stored = test::fixtureSession(ada, realNow() + 3600);
    QCoro::waitFor(keychain.save(stored));
    auto client = launch();
    // The spies are created after launch(), so signals from the restore are not counted and the
    // sign-out alone must account for the one signal on each.
    QSignalSpy changes(client.get(), &AuthClient::sessionChanged);
    QSignalSpy accountChanges(client.get(), &AuthClient::accountChanged);
    test::await(client->signOut());
    const auto logout = fixture.requests("/auth/v1/logout");
    ASSERT_EQ(logout.size(), 1u);
    EXPECT_EQ(logout[0].query, "scope=global");
    // The logout request still carries the old access token, so it has to be put together before
    // the session is dropped.
    EXPECT_EQ(logout[0].header("Authorization"), "Bearer " + stored.accessToken.toStdString());
    EXPECT_FALSE(client->session());
    EXPECT_FALSE(keychain.raw());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(accountChanges.count(), 1);

    // Offline: one error line, and signed out all the same.
    QCoro::waitFor(keychain.save(stored));
    auto offline = launch(keychain, AuthBackendClient::Config{u"http://127.0.0.1:1"_qs, u"k"_qs});
    ASSERT_TRUE(offline->session());
    // Capturing starts after the launch because the restore has already failed against the
    // unreachable address. Its error lines would otherwise spoil the count of one for the
    // sign-out.
    LogCapture logs;
    test::await(offline->signOut());
    EXPECT_EQ(logs.count(Log::Level::Error, u"Supabase signOut failed (ignoring): "_qs), 1);
    EXPECT_EQ(logs.count(Log::Level::Error, QString()), 1);
    EXPECT_FALSE(offline->session());
    EXPECT_FALSE(keychain.raw());
}

TEST_F(AuthClientTest, FailedKeychainDeleteAtSignOutLeavesNoWayBackIn) {
    test::UndeletableKeychain stuck;
    stuck.save(test::fixtureSession(ada, realNow() + 3600));
    auto client = launch(stuck);
    LogCapture logs;
    test::await(client->signOut());
    // The two failed deletions produce two keychain lines but a single line from the auth side,
    // which reports the final outcome after the retry.
    EXPECT_EQ(stuck.removeAttempts, 2) << "retried once";
    EXPECT_EQ(logs.count(Log::Level::Error, u"Failed to clear session: "_qs, u"keychain"_qs), 2);
    EXPECT_EQ(logs.count(Log::Level::Error, u"Could not remove the stored session"_qs, u"auth"_qs), 1);
    EXPECT_FALSE(client->session());
    // A normal sign-out leaves no raw record. Here the item cannot be removed, so its content is
    // replaced, and a later launch has to read that as nobody signed in.
    EXPECT_EQ(stuck.raw(), QByteArray()) << "overwritten with the signed-out record";

    auto relaunch = launch(stuck);
    EXPECT_FALSE(relaunch->session()) << "a later launch does not sign the user back in";
}

TEST_F(AuthClientTest, SignInLinkPublishesTheConfirmedSession) {
    auto client = launch();
    // No confirmation is installed in this test, and an unrequested link would then be declined.
    // The link's success therefore shows that the typed address matches in spite of its spaces and
    // capitals.
    client->noteSignInRequested(u" Ada@Example.com "_qs);
    QSignalSpy accountChanges(client.get(), &AuthClient::accountChanged);
    const auto issued = test::fixtureSession(ada, realNow() + 3600);
    LogCapture logs;
    // The expiry in the link differs from the hour given to the token. The session must take the
    // link's value, including its half second.
    const auto result = test::await(client->handleDeepLink(link(issued, u"&expires_at=1800000000.5&token_type=bearer"_qs)));
    ASSERT_TRUE(result) << result.error().description().toStdString();
    ASSERT_TRUE(client->session());
    const auto& s = *client->session();
    EXPECT_EQ(s.accessToken, issued.accessToken);
    EXPECT_EQ(s.refreshToken, issued.refreshToken);
    EXPECT_EQ(s.expiresAt, 1800000000.5);
    EXPECT_EQ(s.userId, issued.userId.toUpper()) << "the link path writes the upper-case UUID";
    EXPECT_EQ(s.email, ada);
    EXPECT_EQ(QCoro::waitFor(keychain.load()), client->session());
    EXPECT_EQ(accountChanges.count(), 1);
    EXPECT_GE(fixture.count("/auth/v1/user"), 1) << "confirmed with the backend";
    EXPECT_EQ(logs.count(Log::Level::Info, u"Handling deep link host=auth-callback path="_qs), 1);
    EXPECT_EQ(logs.count(Log::Level::Info, u"Magic-link sign-in succeeded for user="_qs + s.userId), 1);
    EXPECT_FALSE(logs.allText().contains(issued.accessToken));
    EXPECT_FALSE(logs.allText().contains(issued.refreshToken));

    // A bad expiry is no error: signed in without one.
    const auto again = test::fixtureSession(ada, realNow() + 3600);
    // %20100 decodes to a space followed by 100, which is not accepted as a number. The session is
    // then published with no expiry, so the next token request would refresh it.
    ASSERT_TRUE(test::await(client->handleDeepLink(link(again, u"&expires_at=%20100"_qs))));
    EXPECT_FALSE(client->session()->expiresAt);
    EXPECT_EQ(accountChanges.count(), 1) << "the same user again is no change of account";
}

TEST_F(AuthClientTest, SignInLinksThatAreNotUsed) {
    auto client = launch();
    const auto issued = test::fixtureSession(ada, realNow() + 3600);
    // The tokens are genuine, so the first two links can fail only because of their scheme or
    // host.
    const QString tokens = u"#access_token=%1&refresh_token=%2"_qs.arg(issued.accessToken, issued.refreshToken);
    // The log for missing tokens lists the names of the parameters, sorted and without values, and
    // leaves out the one with an empty name. A case without an error of its own has a well-formed
    // link whose tokens the backend refuses.
    const struct {
        QString url;
        const char* log;
        std::optional<AuthError> error;
    } cases[] = {
        {u"https://auth-callback"_qs + tokens, "Deep link rejected: not a sign-in link of this app", AuthError::malformedCallback()},
        {u"quillory://elsewhere"_qs + tokens, "Deep link rejected: not a sign-in link of this app", AuthError::malformedCallback()},
        {u"quillory://auth-callback"_qs, "Deep link missing tokens. keys=", AuthError::malformedCallback()},
        {u"quillory://auth-callback?expires_at=5#access_token=x&=y"_qs, "Deep link missing tokens. keys=access_token,expires_at",
         AuthError::malformedCallback()},
        {u"quillory://auth-callback#access_token=garbage&refresh_token=r"_qs, "", std::nullopt},
    };
    for (const auto& c : cases) {
        LogCapture logs;
        const auto result = test::await(client->handleDeepLink(QUrl(c.url)));
        ASSERT_FALSE(result) << c.url.toStdString();
        if (c.error) {
            EXPECT_EQ(result.error(), SignInError(*c.error)) << c.url.toStdString();
            const auto errors = logs.entries(u"auth"_qs);
            ASSERT_FALSE(errors.empty());
            EXPECT_EQ(errors.back().message, QString::fromLatin1(c.log));
        } else {
            ASSERT_TRUE(result.error().get<AuthBackendError>()) << "the backend's refusal is passed on";
        }
        EXPECT_FALSE(client->session());
        // Checked for refused links of both kinds: neither a malformed link nor one turned down by
        // the backend may leave a record for the next launch.
        EXPECT_FALSE(keychain.raw());
    }
    EXPECT_EQ(AuthError::malformedCallback().description(), u"The sign-in link was malformed. Please request a new one."_qs);
}

// A link nobody asked for could sign the user into someone else's account:
// only a link answering the sign-in started here is taken without asking.
TEST_F(AuthClientTest, UnrequestedSignInLinksAreUsedOnlyWhenTheUserConfirms) {
    // The age of a request is measured on this clock, so the test can let a request expire without
    // waiting.
    ManualScheduler clock;
    Scheduler::install(&clock);
    // In the first case the confirmation would say no, so signing in proves that it was not
    // consulted. With no confirmation installed the link is declined. A request for another
    // address, or one a second past its lifetime, counts as no request, and the user is asked.
    const struct {
        const char* name;
        std::optional<QString> requested;  // the address typed into the form
        double ageSeconds;                 // since the request
        std::optional<bool> answer;        // the confirmation's; none: no confirmation installed
        bool asked;
        bool signedIn;
    } cases[] = {
        {"answers the request", ada, 60, false, false, true},
        {"no request, confirmed", std::nullopt, 0, true, true, true},
        {"no request, declined", std::nullopt, 0, false, true, false},
        {"no request, nobody to ask", std::nullopt, 0, std::nullopt, false, false},
        {"request for another address", bob, 60, false, true, false},
        {"request older than the link lives", ada, AuthClient::signInRequestLifetime + 1, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that signed in leaves its record behind. Without this the next client would
        // restore that user, and the link would no longer arrive while signed out.
        QCoro::waitFor(keychain.clear());
        auto client = launch();
        std::vector<std::optional<QString>> asked;
        if (c.answer) {
            const bool answer = *c.answer;
            client->setUnrequestedLinkConfirmation([&asked, answer](std::optional<QString> email) -> QCoro::Task<bool> {
                asked.push_back(email);
                co_return answer;
            });
        }
        if (c.requested) client->noteSignInRequested(*c.requested);
        // Time moves between the request and the link, so the request has the case's age when the
        // link is judged.
        clock.advance(c.ageSeconds);
        QSignalSpy changes(client.get(), &AuthClient::sessionChanged);
        const auto result = test::await(client->handleDeepLink(link(test::fixtureSession(ada, realNow() + 3600))));
        EXPECT_EQ(bool(result), c.signedIn);
        EXPECT_EQ(bool(client->session()), c.signedIn);
        EXPECT_EQ(changes.count(), c.signedIn ? 1 : 0);
        EXPECT_EQ(bool(QCoro::waitFor(keychain.load())), c.signedIn);
        if (!c.signedIn) {
            EXPECT_EQ(result.error(), SignInError(AuthError::declined()));
            EXPECT_FALSE(client->backend().session()) << "the backend does not keep the link's tokens";
        }
        // An assertion and not an expectation, because the next line reads the first element.
        ASSERT_EQ(asked.size(), c.asked ? 1u : 0u);
        if (c.asked) EXPECT_EQ(asked[0], ada) << "the question names the account the link signs into";
    }
    Scheduler::install(nullptr);
}

TEST_F(AuthClientTest, LinkForAnotherUserIsRefusedWhileSignedIn) {
    const auto stored = test::fixtureSession(ada, realNow() + 3600);
    QCoro::waitFor(keychain.save(stored));
    auto client = launch();
    QSignalSpy changes(client.get(), &AuthClient::sessionChanged);
    LogCapture logs;
    // The link is valid in itself; only its user differs. The refusal must leave the client, the
    // stored record and the backend client with Ada's session, since the backend client holds a
    // session of its own that could otherwise drift from the published one.
    const auto result = test::await(client->handleDeepLink(link(test::fixtureSession(bob, realNow() + 3600))));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), SignInError(AuthError::differentAccount()));
    EXPECT_EQ(client->session(), stored);
    EXPECT_EQ(QCoro::waitFor(keychain.load()), stored);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(logs.count(Log::Level::Error, u"Refused a sign-in link for another account"_qs), 1);
    ASSERT_TRUE(client->backend().session());
    EXPECT_EQ(client->backend().session()->accessToken, stored.accessToken) << "the backend keeps the signed-in user";
}

// A link opened while the keyring is still answering (asking to be unlocked,
// say) is decided once the stored session is known, as if it came later.
TEST_F(AuthClientTest, ALinkArrivingWhileTheKeyringAnswersWaitsForTheStoredSession) {
    // The outcome depends on the stored record, which is not yet readable when the link arrives.
    // For the same link to Ada, a stored Ada means acceptance without a question, while an empty
    // keyring leads to the question, which is declined here.
    const struct {
        const char* name;
        std::optional<QString> stored;  // who the keyring holds
        QString linkFor;
        bool asked;
        std::optional<QString> signedInAs;
        std::optional<AuthError> error;
    } cases[] = {
        {"the signed-in user's own link", ada, ada, false, ada, std::nullopt},
        {"another user's link", ada, bob, false, ada, AuthError::differentAccount()},
        {"nobody signed in", std::nullopt, ada, true, std::nullopt, AuthError::declined()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::HeldKeychain held;
        std::optional<StoredSession> stored;
        if (c.stored) {
            stored = test::fixtureSession(*c.stored, realNow() + 3600);
            QCoro::waitFor(held.save(*stored));
        }
        // Reads are held only after the record is saved and before the client exists, so its first
        // read is caught. launch() cannot be used here, as it would wait for a restore that cannot
        // end yet.
        held.holdReads = true;
        auto client = std::make_unique<AuthClient>(held, test::fixtureBackend(fixture));
        std::vector<std::optional<QString>> asked;
        client->setUnrequestedLinkConfirmation([&asked](std::optional<QString> email) -> QCoro::Task<bool> {
            asked.push_back(email);
            co_return false;
        });
        LogCapture logs;
        std::optional<std::expected<void, SignInError>> result;
        auto call = collectLink(client.get(), link(test::fixtureSession(c.linkFor, realNow() + 3600)), &result);
        // The wait also ends if the question is asked or the link decided too early. The two
        // checks below then name the mistake, where waiting for the log line alone would just time
        // out.
        ASSERT_TRUE(test::waitUntil([&] {
            return !asked.empty() || result || logs.count(Log::Level::Info, u"Sign-in link waits for the stored session"_qs) > 0;
        }));
        EXPECT_TRUE(asked.empty()) << "asked before the keyring answered";
        EXPECT_FALSE(result) << "decided before the keyring answered";

        held.holdReads = false;
        ASSERT_TRUE(test::waitUntil([&] { return result.has_value() && client->isRestoreDone(); }, 20000));
        EXPECT_EQ(asked.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(bool(*result), !c.error);
        if (c.error && !*result) EXPECT_EQ(result->error(), SignInError(*c.error));
        EXPECT_EQ(client->session() ? client->session()->email : std::optional<QString>(), c.signedInAs);
        if (c.signedInAs) {
            ASSERT_TRUE(client->backend().session());
            // Whichever session was taken up last, the client and its backend client must hold the
            // same access token, or later backend calls would run on another one.
            EXPECT_EQ(client->backend().session()->accessToken, client->session()->accessToken);
        }
    }
}

TEST_F(AuthClientTest, ALinkWaitingForTheStoredSessionEndsWhenTheClientGoesAway) {
    test::HeldKeychain held;
    held.holdReads = true;
    auto client = std::make_unique<AuthClient>(held, test::fixtureBackend(fixture));
    LogCapture logs;
    std::optional<std::expected<void, SignInError>> result;
    auto call = collectLink(client.get(), link(test::fixtureSession(ada, realNow() + 3600)), &result);
    ASSERT_TRUE(test::waitUntil([&] { return logs.count(Log::Level::Info, u"Sign-in link waits for the stored session"_qs) > 0; }));
    // The client is destroyed while handleDeepLink() is suspended inside it. The waiting coroutine
    // has to be woken and end with an error, or its caller would wait for good.
    client.reset();
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); })) << "the link still waits for a client that is gone";
    EXPECT_FALSE(*result);
    // The keychain outlives its last read.
    held.holdReads = false;
    // The read begun by the destroyed client is still pending and uses `held`, a local object. It
    // is released and waited for, so that it does not finish after the keychain is gone.
    ASSERT_TRUE(test::waitUntil([&] { return held.readsFinished == held.readsStarted; }));
}

TEST_F(AuthClientTest, EmailCodeSignInEndToEnd) {
    auto client = launch();
    // authorizeRequest() below is not given a client. It gets the token through this installed
    // provider.
    client->installAsAccessTokenProvider();
    QSignalSpy accountChanges(client.get(), &AuthClient::accountChanged);
    LogCapture logs;

    ASSERT_TRUE(test::await(MagicLinkClient::sendCode(ada)));
    const auto wrong = test::await(client->signInWithEmailCode(ada, u"000000"_qs));
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().description(), u"That code didn't match. Try the latest email."_qs);
    // A wrong code leaves the client signed out but does not end the attempt: the same address can
    // go on with the right code.
    EXPECT_FALSE(client->session());

    const auto result = test::await(client->signInWithEmailCode(ada, QString::fromLatin1(routes::validEmailCode)));
    ASSERT_TRUE(result) << result.error().description().toStdString();
    ASSERT_TRUE(client->session());
    const auto s = *client->session();
    // This path keeps the id as the service wrote it, while the link path stores it in upper case.
    // Comparing ids across the two needs care with case.
    EXPECT_EQ(s.userId, routes::fixtureUserId(ada)) << "the service's id text as sent";
    EXPECT_EQ(s.email, ada);
    ASSERT_TRUE(s.expiresAt);
    EXPECT_NEAR(*s.expiresAt, realNow() + 3600, 5);
    EXPECT_EQ(QCoro::waitFor(keychain.load()), s);
    EXPECT_EQ(accountChanges.count(), 1);
    EXPECT_EQ(logs.count(Log::Level::Info, u"Email-code sign-in succeeded for user="_qs + s.userId), 1);
    EXPECT_FALSE(logs.allText().contains(QString::fromLatin1(routes::validEmailCode)));
    EXPECT_FALSE(logs.allText().contains(ada));

    // Authenticated requests now carry the session's token.
    HttpRequest request;
    ASSERT_TRUE(test::await(authorizeRequest(request)));
    EXPECT_EQ(request.header("Authorization"), "Bearer " + s.accessToken.toUtf8());

    // An answer without a user keeps the typed address and no user id.
    auto answer = routes::verifyOtpAnswer(ada);
    // The scripted answer has the tokens but no user. The address then comes from what was typed,
    // with its capitals unchanged, and the session counts as having no user id.
    answer.remove(u"user"_qs);
    fixture.scriptOnce("POST", "/api/auth/verify-otp", FixtureService::json(200, answer));
    ASSERT_TRUE(test::await(client->signInWithEmailCode(u"Ada@Example.com"_qs, u"123456"_qs)));
    EXPECT_EQ(client->session()->email, u"Ada@Example.com"_qs);
    EXPECT_FALSE(client->session()->hasUserId());
}

TEST(DeepLinkParametersTest, QueryAndFragmentRules) {
    using Map = QMap<QString, QString>;
    // The fragment wins over the query, and the last of two equal names wins. An empty value is
    // dropped in the fragment but kept in the query. Entries without "=" or without a name are
    // dropped. The first "=" splits name from value, so e=f=g gives e with f=g. Decoding comes
    // after splitting, so a%26b%3Dc stays one value, a&b=c, and a plain "+" is not turned into a
    // space.
    const struct {
        const char* url;
        Map expected;
    } cases[] = {
        {"quillory://auth-callback#access_token=a&refresh_token=b&expires_at=5&token_type=bearer",
         {{"access_token", "a"}, {"refresh_token", "b"}, {"expires_at", "5"}, {"token_type", "bearer"}}},
        {"quillory://auth-callback?access_token=q&x=1#access_token=f", {{"access_token", "f"}, {"x", "1"}}},
        {"quillory://auth-callback?a=1&a=2", {{"a", "2"}}},
        {"quillory://auth-callback#access_token=&refresh_token=r", {{"refresh_token", "r"}}},
        {"quillory://auth-callback?access_token=&flag", {{"access_token", ""}}},
        {"quillory://auth-callback#a=x%2By&b=1+2&c==v&==d&&e=f=g", {{"a", "x+y"}, {"b", "1+2"}, {"c", "=v"}, {"e", "f=g"}}},
        {"quillory://auth-callback#k=a%26b%3Dc", {{"k", "a&b=c"}}},
        {"quillory://auth-callback", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(AuthClient::deepLinkParameters(QUrl(QString::fromLatin1(c.url))), c.expected) << c.url;
}

// An unusable sign-in address (left empty by the build settings) does not stop
// the app: the stored session stays, and calls fail as network failures.
TEST_F(AuthClientTest, UnusableBackendAddressKeepsRunningAndSendsNothing) {
    const auto stored = test::fixtureSession(ada, realNow() + 3600);
    keychain.save(stored);
    // The empty address is passed in explicitly, while the environment still names the fixture.
    // That no request arrives there shows that the client does not fall back to it.
    auto client = launch(keychain, AuthBackendClient::Config{QString(), u"pk"_qs});
    EXPECT_EQ(client->session(), stored);
    // The stored token has an hour left, so it can be handed out without a backend.
    EXPECT_EQ(test::await(client->validAccessToken()), stored.accessToken);
    EXPECT_TRUE(fixture.requests().empty());
}
