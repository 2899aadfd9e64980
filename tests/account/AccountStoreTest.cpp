/*
 * Tests AccountStore from launch to sign-out against a scripted local service, a keychain whose
 * reads can be held back and a temporary preferences file. The fixture tests save a session,
 * launch the auth client and the store, script replies, then compare the store's getters with the
 * stored snapshot, the tier mirror and the requests received. The mirror lives in the process-wide
 * defaults, unlike the other preferences. The last test needs no service and passes the store
 * hand-written callbacks instead.
 */
#include <QDateTime>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QCoroTask>
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

#include "AccountTestSupport.h"
#include "QtTestSupport.h"
#include "account/AccountSnapshot.h"
#include "account/AccountStore.h"
#include "account/AuthClient.h"
#include "core/Log.h"
#include "core/UserDefaults.h"

using namespace corvane;
using corvane::test::FixtureService;
namespace routes = corvane::test::routes;

namespace {

const QString snapshotKey = QString::fromLatin1(AccountSnapshot::defaultsKey);
const QString tierKey = QString::fromLatin1(ModelTier::defaultsKey);

// Reads the standard defaults and not the fixture's own `defaults`; empty when no tier is
// mirrored.
std::optional<QString> tierMirror() { return UserDefaults::standard().string(tierKey); }

// The delay, in seconds, holds the answer back so that a test can look at the store while the
// request is still under way.
FixtureService::Reply profileReply(int status, const QJsonObject& row, double delay = 0) {
    auto reply = FixtureService::json(status, QJsonObject{{u"profiles_user"_qs, row}});
    reply.delaySeconds = delay;
    return reply;
}

// Runs at once up to its first suspension, so a caller sees the optimistic state as soon as this
// returns. `out` stays empty until the answer arrives and so doubles as a done flag; it must
// outlive the task.
QCoro::Task<> runTierChange(AccountStore* store, ModelTier tier, std::optional<bool>* out) {
    *out = co_await store->setModelTier(tier);
}
// Takes the task by value so that it lives in this coroutine's frame until it has finished. The
// flag lets a test wait for several tasks at the same time.
QCoro::Task<> runDone(QCoro::Task<> task, bool* done) {
    co_await std::move(task);
    *done = true;
}

// The store following a real signed-in session against the fixture service.
class AccountStoreTest : public ::testing::Test {
protected:
    // The address has to be set before launch() builds the client. The mirror is removed because
    // the standard defaults are shared and could carry a tier over from an earlier test.
    void SetUp() override {
        qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8());
        UserDefaults::standard().remove(tierKey);
    }
    void TearDown() override { qunsetenv("QUILLORY_SERVICE_URL"); }

    void signInAs(const QString& email) {
        // The session expires an hour from now, so it is still valid when the client loads it.
        // Call this before launch(), which starts that load.
        QCoro::waitFor(keychain.save(test::fixtureSession(email, double(QDateTime::currentSecsSinceEpoch()) + 3600)));
    }
    // As the app starts: the store is built while the keyring is still
    // answering the launch load.
    void launch() {
        auth = std::make_unique<AuthClient>(keychain, test::fixtureBackend(fixture));
        auth->installAsAccessTokenProvider();
        store = std::make_unique<AccountStore>(std::nullopt, defaults, auth.get());
    }
    // Returns as soon as the session is loaded, without waiting for the profile, so a test can
    // still look at the cached values.
    void start() {
        launch();
        ASSERT_TRUE(test::waitUntil([&] { return auth->isSessionLoaded(); }, 20000));
    }
    // The launch itself asks for the profile. Once that request is seen, refreshIfNeeded() joins
    // it if it is still running; if it has already failed, this asks a second time.
    void settle() {
        ASSERT_TRUE(test::waitUntil([&] { return auth->isRestoreDone() && fixture.count("/api/profiles_user") >= 1; }));
        test::await(store->refreshIfNeeded());
    }
    QString userOf(const QString& email) const { return routes::fixtureUserId(email); }
    void storeSnapshot(const AccountSnapshot& s) { defaults.setData(snapshotKey, s.toJson()); }
    // Empty both when nothing is stored and when the stored data cannot be read as a snapshot.
    std::optional<AccountSnapshot> storedSnapshot() const {
        const auto data = defaults.data(snapshotKey);
        if (!data) return std::nullopt;
        auto s = AccountSnapshot::fromJson(*data);
        return s ? std::optional<AccountSnapshot>(*s) : std::nullopt;
    }
    // The service's standard row for a user; tests insert further columns to vary the answer.
    QJsonObject row(const QString& email) const { return routes::cannedProfileRow(userOf(email)); }

    FixtureService fixture;
    test::HeldKeychain keychain;
    QTemporaryDir dir;
    UserDefaults defaults{dir.path() + u"/prefs.ini"_qs};
    // Members are destroyed in reverse order, so the store goes before the client it points to,
    // and both go before the preferences, the keychain and the service.
    std::unique_ptr<AuthClient> auth;
    std::unique_ptr<AccountStore> store;
    const QString ada = u"ada@example.com"_qs;
    const QString bob = u"bob@example.com"_qs;
};

}  // namespace

TEST_F(AccountStoreTest, LaunchShowsTheSnapshotThenTheRefreshOnce) {
    signInAs(ada);
    // Name, style and tier all differ from what the service will answer, so the checks below can
    // tell the cached values from the fetched ones.
    storeSnapshot({userOf(ada), u"Ada"_qs, true, OutputStyle::detailed, ModelTier::great, 1.0});
    start();
    // Before any request: the cached preferences.
    EXPECT_EQ(store->displayName(), u"Ada"_qs);
    EXPECT_EQ(store->outputStyle(), OutputStyle::detailed);
    EXPECT_EQ(store->modelTier(), ModelTier::great);
    EXPECT_EQ(tierMirror(), u"great"_qs);
    EXPECT_TRUE(store->isProfileLoaded());

    settle();
    EXPECT_EQ(fixture.requests("/api/profiles_user").at(0).header("Authorization"), "Bearer " + auth->session()->accessToken.toStdString());
    EXPECT_EQ(store->displayName(), QString());
    EXPECT_EQ(store->historyEnabled(), true);
    EXPECT_EQ(store->outputStyle(), OutputStyle::standard) << "no style in the row reads as standard";
    EXPECT_EQ(store->modelTier(), ModelTier::fast);
    EXPECT_EQ(tierMirror(), u"fast"_qs);
    EXPECT_EQ(defaults.optionalBool(QString::fromLatin1(AccountStore::historyEnabledKey)), true);
    // A missing style is shown as standard, but no preference is written for it.
    EXPECT_FALSE(defaults.contains(QString::fromLatin1(AccountStore::preferredOutputStyleKey)));
    const auto saved = storedSnapshot();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->modelTier, ModelTier::fast);
    EXPECT_FALSE(saved->displayName);

    test::await(store->refreshIfNeeded());
    EXPECT_EQ(fixture.count("/api/profiles_user"), 1) << "once per signed-in user";
}

// Covers the time before the session is known, then a refresh that fails: neither may cost the
// user the cached tier.
TEST_F(AccountStoreTest, ARelaunchKeepsTheCachedTierWhileTheKeyringAnswersAndWhenTheRefreshFails) {
    signInAs(ada);
    storeSnapshot({userOf(ada), u"Ada"_qs, true, OutputStyle::detailed, ModelTier::great, 1.0});
    // Puts the mirror in the state a previous run would have left, next to the matching snapshot.
    ModelTier::save(ModelTier::great);
    // script() answers this way on all later requests too, unlike scriptOnce(), so the refresh
    // below fails again as well.
    fixture.script("GET", "/api/profiles_user", profileReply(500, {}));
    keychain.holdReads = true;
    launch();
    // Not loaded yet is not signed out: nothing the user chose is thrown away.
    ASSERT_TRUE(test::waitUntil([&] { return keychain.readsStarted > 0; }));
    EXPECT_FALSE(auth->isSessionLoaded());
    EXPECT_EQ(tierMirror(), u"great"_qs);
    ASSERT_TRUE(storedSnapshot());
    EXPECT_EQ(storedSnapshot()->modelTier, ModelTier::great);

    keychain.holdReads = false;
    // The tier appears once the released read has delivered the session, because a snapshot is
    // applied for a known user.
    ASSERT_TRUE(test::waitUntil([&] { return store->modelTier().has_value(); }, 20000));
    EXPECT_EQ(store->displayName(), u"Ada"_qs) << "the cached values show at once";
    EXPECT_EQ(store->modelTier(), ModelTier::great);
    ASSERT_TRUE(test::waitUntil([&] { return fixture.count("/api/profiles_user") >= 1; }));
    test::await(store->refreshIfNeeded());
    EXPECT_EQ(store->modelTier(), ModelTier::great) << "a failed refresh keeps them";
    EXPECT_EQ(store->outputStyle(), OutputStyle::detailed);
    EXPECT_TRUE(store->isProfileLoaded());
    EXPECT_EQ(tierMirror(), u"great"_qs) << "the next improve request asks for the chosen tier";
    ASSERT_TRUE(storedSnapshot());
    EXPECT_EQ(storedSnapshot()->modelTier, ModelTier::great);
}

// Signing out before the session has loaded must still remove the snapshot and the mirror, even
// though the store has not shown anything yet.
TEST_F(AccountStoreTest, ASignOutWhileTheKeyringAnswersStillEmptiesTheStore) {
    signInAs(ada);
    storeSnapshot({userOf(ada), u"Ada"_qs, true, OutputStyle::detailed, ModelTier::great, 1.0});
    ModelTier::save(ModelTier::great);
    keychain.holdReads = true;
    launch();
    ASSERT_TRUE(test::waitUntil([&] { return keychain.readsStarted > 0; }));
    bool signedOut = false;
    // Started without waiting, since the read is still held at this point; the release on the next
    // line lets both the load and the sign-out finish.
    auto signingOut = runDone(auth->signOut(), &signedOut);
    keychain.holdReads = false;
    ASSERT_TRUE(test::waitUntil([&] { return signedOut && auth->isSessionLoaded(); }, 20000));
    EXPECT_FALSE(auth->isSignedIn());
    EXPECT_EQ(store->modelTier(), std::nullopt);
    EXPECT_FALSE(storedSnapshot());
    EXPECT_FALSE(tierMirror());
}

TEST_F(AccountStoreTest, ConcurrentRefreshesShareOneFetchAndAFailureIsRetriedOnTheNextAsk) {
    signInAs(ada);
    // The 0.3 seconds keep the first fetch open long enough for both asks below to join it.
    fixture.scriptOnce("GET", "/api/profiles_user", profileReply(500, {}, 0.3));
    storeSnapshot({userOf(ada), u"Ada"_qs, false, OutputStyle::terse, ModelTier::balanced, 1.0});
    start();
    LogCapture logs;
    bool first = false, second = false;
    auto a = runDone(store->refreshIfNeeded(), &first);
    auto b = runDone(store->refreshIfNeeded(), &second);
    ASSERT_TRUE(test::waitUntil([&] { return first && second; }));
    // One request covers the launch's own fetch and the two asks, and so there is one log entry
    // for the failure.
    EXPECT_EQ(fixture.count("/api/profiles_user"), 1);
    EXPECT_EQ(logs.count(Log::Level::Error, u"account refresh failed entirely; keeping last-known-good cache"_qs, u"account-store"_qs), 1);
    EXPECT_EQ(store->displayName(), u"Ada"_qs) << "the last good values stay";
    EXPECT_EQ(store->modelTier(), ModelTier::balanced);
    EXPECT_EQ(storedSnapshot()->displayName, u"Ada"_qs);
    // The next appearance asks again, and once that succeeded nothing more.
    test::await(store->refreshIfNeeded());
    EXPECT_EQ(fixture.count("/api/profiles_user"), 2) << "a failed refresh is tried again";
    EXPECT_TRUE(store->isProfileLoaded());
    test::await(store->refreshIfNeeded());
    EXPECT_EQ(fixture.count("/api/profiles_user"), 2);
}

// Walks one store through an accepted change, four refused ones and then accepted ones again. The
// steps build on each other: the balanced tier from the first part is what the later failures have
// to fall back to.
TEST_F(AccountStoreTest, ChangesAreOptimisticThenConfirmedOrReverted) {
    signInAs(ada);
    start();
    settle();
    ASSERT_EQ(store->modelTier(), ModelTier::fast);

    // The tier shows and is mirrored at once; the service's answer decides.
    auto sonnet = row(ada);
    // The service answers with another model than the one requested: great is sent as
    // claude-opus-4-6, the row returns claude-sonnet-4-6, and the store must end on balanced. An
    // answer equal to the request would not show which of the two wins.
    sonnet.insert(u"default_model"_qs, u"claude-sonnet-4-6"_qs);
    fixture.scriptOnce("PATCH", "/api/profiles_user", profileReply(200, sonnet, 0.3));
    std::optional<bool> accepted;
    auto change = runTierChange(store.get(), ModelTier::great, &accepted);
    EXPECT_EQ(store->modelTier(), ModelTier::great);
    EXPECT_EQ(tierMirror(), u"great"_qs);
    EXPECT_TRUE(store->isSaving());
    ASSERT_TRUE(test::waitUntil([&] { return accepted.has_value(); }));
    EXPECT_TRUE(*accepted);
    EXPECT_EQ(store->modelTier(), ModelTier::balanced);
    EXPECT_EQ(tierMirror(), u"balanced"_qs);
    EXPECT_FALSE(store->isSaving());
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(fixture.requests("/api/profiles_user").back().body)).object(),
              (QJsonObject{{u"default_model"_qs, u"claude-opus-4-6"_qs}}));
    EXPECT_TRUE(test::await(store->setModelTier(ModelTier::balanced))) << "already set: no request";

    // The first word of `what` picks the setter in the loop below. The three error statuses have
    // texts of their own; a 200 whose body cannot be decoded falls back to the words of the change
    // that failed.
    const struct {
        const char* what;
        FixtureService::Reply reply;
        const char* inlineError;
        const char* log;
    } failures[] = {
        {"tier 500", FixtureService::json(500, std::string("{}")), "The server rejected the request (status 500).", "setModelTier failed: "},
        {"style undecodable", FixtureService::json(200, std::string(R"({"profiles_user":{}})")), "Couldn't update the output style.",
         "setOutputStyle failed: "},
        {"history 401", FixtureService::json(401, std::string("{}")), "Your session expired. Please sign in again.", "setHistory failed: "},
        {"name 404", FixtureService::json(404, std::string("{}")), "Resource not found.", "saveDisplayName failed: "},
    };
    for (const auto& f : failures) {
        fixture.scriptOnce("PATCH", "/api/profiles_user", f.reply);
        LogCapture logs;
        // The style is compared with its value before the call, while the other branches compare
        // with values known from the steps above.
        const auto styleBefore = store->outputStyle();
        const QString what = QString::fromLatin1(f.what);
        if (what.startsWith(u"tier"_qs)) {
            EXPECT_FALSE(test::await(store->setModelTier(ModelTier::great)));
            EXPECT_EQ(store->modelTier(), ModelTier::balanced);
            EXPECT_EQ(tierMirror(), u"balanced"_qs);
        } else if (what.startsWith(u"style"_qs)) {
            test::await(store->setOutputStyle(OutputStyle::detailed));
            EXPECT_EQ(store->outputStyle(), styleBefore);
            // No style has been confirmed so far, so the preference must still be absent after the
            // failed change.
            EXPECT_FALSE(defaults.contains(QString::fromLatin1(AccountStore::preferredOutputStyleKey)));
        } else if (what.startsWith(u"history"_qs)) {
            test::await(store->setHistoryEnabled(false));
            EXPECT_EQ(store->historyEnabled(), true);
        } else {
            test::await(store->saveDisplayName(u"Ada"_qs));
            EXPECT_EQ(store->displayName(), QString());
        }
        EXPECT_EQ(store->inlineError(), QString::fromLatin1(f.inlineError)) << f.what;
        EXPECT_EQ(logs.count(Log::Level::Error, QString::fromLatin1(f.log), u"account-store"_qs), 1) << f.what;
        EXPECT_FALSE(store->isSaving());
        EXPECT_EQ(storedSnapshot()->modelTier, store->modelTier()) << "the reverted value is what is stored";
    }

    // Confirmed changes write their mirrors; names are sent trimmed.
    test::await(store->setOutputStyle(OutputStyle::detailed));
    // The error left by the last failing row is still set when this change begins.
    EXPECT_EQ(store->inlineError(), std::nullopt) << "a new change clears the error";
    EXPECT_EQ(defaults.string(QString::fromLatin1(AccountStore::preferredOutputStyleKey)), u"detailed"_qs);
    test::await(store->setHistoryEnabled(false));
    EXPECT_EQ(defaults.optionalBool(QString::fromLatin1(AccountStore::historyEnabledKey)), false);
    // Empties the request list so that the blank name can be checked against 0 and the rename
    // further down is request 0.
    fixture.clearRequests();
    test::await(store->saveDisplayName(u" \n\t "_qs));
    EXPECT_EQ(fixture.count("/api/profiles_user"), 0) << "a blank name sends nothing";
    test::await(store->saveDisplayName(u"  Ada Lovelace \n"_qs));
    EXPECT_EQ(fixture.requests("/api/profiles_user").at(0).body, R"({"display_name":"Ada Lovelace"})");
    EXPECT_EQ(store->displayName(), u"Ada Lovelace"_qs);
    EXPECT_EQ(storedSnapshot()->displayName, u"Ada Lovelace"_qs);
}

// Without a known tier there is nothing to revert to, so the change is refused with a message
// instead of being sent.
TEST_F(AccountStoreTest, TierChangeBeforeTheProfileIsKnownWaits) {
    signInAs(ada);
    // The profile cannot be read (a failed read is tried again on the next ask).
    fixture.script("GET", "/api/profiles_user", profileReply(500, {}));
    start();
    settle();
    EXPECT_FALSE(test::await(store->setModelTier(ModelTier::great)));
    EXPECT_EQ(store->inlineError(), u"Your model preference is still loading."_qs);
    const auto requests = fixture.requests("/api/profiles_user");
    // The failed profile reads are on record too, so the check is on the method and not on the
    // number of requests.
    EXPECT_TRUE(std::all_of(requests.begin(), requests.end(), [](const auto& r) { return r.method == "GET"; }))
        << "nothing was sent";
}

TEST_F(AccountStoreTest, AnUnreachableServiceShowsTheChangesOwnWords) {
    signInAs(ada);
    start();
    settle();
    // The change gets no answer at all.
    qputenv("QUILLORY_SERVICE_URL", test::refusingServiceUrl().toUtf8());
    // The address changes after settle(), so the session and the profile were still loaded from
    // the fixture and the change is what meets the refusal.
    EXPECT_FALSE(test::await(store->setModelTier(ModelTier::great)));
    EXPECT_EQ(store->inlineError(), u"Couldn't update the model."_qs) << "not the network library's words";
    EXPECT_EQ(store->modelTier(), ModelTier::fast) << "reverted";
}

TEST_F(AccountStoreTest, OverlappingSavesKeepSavingUntilTheLastEnds) {
    signInAs(ada);
    start();
    settle();
    // One-time replies are used up in order: the history change gets this one after 0.1 seconds
    // and the style change the next one after 0.8.
    fixture.scriptOnce("PATCH", "/api/profiles_user", profileReply(200, row(ada), 0.1));
    auto slow = row(ada);
    slow.insert(u"preferred_output_style"_qs, u"terse"_qs);
    fixture.scriptOnce("PATCH", "/api/profiles_user", profileReply(200, slow, 0.8));
    // Created after settle(), so it counts the two changes below and nothing from the launch.
    QSignalSpy savingChanges(store.get(), &AccountStore::isSavingChanged);
    bool historyDone = false, styleDone = false;
    auto first = runDone(store->setHistoryEnabled(false), &historyDone);
    // Two requests are the profile read and the first change. Waiting for them before starting the
    // second change makes sure that each change gets the reply meant for it.
    ASSERT_TRUE(test::waitUntil([&] { return fixture.count("/api/profiles_user") >= 2; }));
    auto second = runDone(store->setOutputStyle(OutputStyle::terse), &styleDone);
    ASSERT_TRUE(test::waitUntil([&] { return historyDone; }));
    EXPECT_TRUE(store->isSaving()) << "the style change is still on its way";
    ASSERT_TRUE(test::waitUntil([&] { return styleDone; }));
    EXPECT_FALSE(store->isSaving());
    // Saving went on once and off once; the handover between the two overlapping changes emits
    // nothing.
    EXPECT_EQ(savingChanges.count(), 2);
}

TEST_F(AccountStoreTest, SignOutEmptiesTheStoreAndDropsLateAnswers) {
    signInAs(ada);
    start();
    settle();
    test::await(store->setOutputStyle(OutputStyle::detailed));
    ASSERT_TRUE(storedSnapshot());
    ASSERT_EQ(tierMirror(), u"fast"_qs);

    fixture.scriptOnce("PATCH", "/api/profiles_user", profileReply(200, row(ada), 0.5));
    std::optional<bool> late;
    auto change = runTierChange(store.get(), ModelTier::great, &late);
    // The third request is the tier change, after the profile read and the style change. It has
    // reached the service but stays unanswered for 0.5 seconds, so the sign-out falls in between.
    ASSERT_TRUE(test::waitUntil([&] { return fixture.count("/api/profiles_user") >= 3; }));
    test::await(auth->signOut());
    EXPECT_EQ(store->modelTier(), std::nullopt);
    EXPECT_EQ(store->outputStyle(), std::nullopt);
    EXPECT_FALSE(store->isSaving());
    EXPECT_FALSE(storedSnapshot());
    EXPECT_FALSE(tierMirror());
    EXPECT_EQ(defaults.string(QString::fromLatin1(AccountStore::preferredOutputStyleKey)), u"detailed"_qs) << "mirrors survive";
    EXPECT_TRUE(defaults.contains(QString::fromLatin1(AccountStore::historyEnabledKey)));

    ASSERT_TRUE(test::waitUntil([&] { return late.has_value(); }));
    // The service accepted the change with a 200, yet the caller is told false because the user it
    // belonged to has signed out.
    EXPECT_FALSE(*late);
    EXPECT_EQ(store->modelTier(), std::nullopt) << "the late answer changes nothing";
    EXPECT_FALSE(store->isSaving());
    EXPECT_FALSE(tierMirror());
    EXPECT_FALSE(storedSnapshot());
}

// Switches from one user to another without a sign-out in between, which is where old values could
// leak into the new session.
TEST_F(AccountStoreTest, AnotherUserSigningInNeverSeesThePreviousUsersValues) {
    signInAs(ada);
    auto adaRow = row(ada);
    adaRow.insert(u"display_name"_qs, u"Ada"_qs);
    fixture.scriptOnce("GET", "/api/profiles_user", profileReply(200, adaRow));
    start();
    settle();
    // Gives the first user a tier other than the second one's, so a leftover would show in the
    // checks.
    test::await(store->setModelTier(ModelTier::great));
    ASSERT_EQ(store->displayName(), u"Ada"_qs);
    ASSERT_EQ(tierMirror(), u"great"_qs);
    ASSERT_EQ(storedSnapshot()->userId, userOf(ada));

    auto bobRow = row(bob);
    bobRow.insert(u"display_name"_qs, u"Bob"_qs);
    bobRow.insert(u"default_model"_qs, u"claude-sonnet-4-6"_qs);
    fixture.scriptOnce("GET", "/api/profiles_user", profileReply(200, bobRow));
    // What shows the moment Bob's session is published (Bob's own profile
    // can arrive before the sign-in has finished storing his session).
    QString nameSeen = u"unset"_qs;
    // These start with values the checks below reject, so the test also fails if the handler does
    // not run.
    std::optional<QString> mirrorSeen = u"unset"_qs;
    std::optional<ModelTier> tierSeen = ModelTier::great;
    bool snapshotSeen = true;
    // The store, as the context object, lives in the same thread, so the handler runs inside the
    // emission and records what is visible at that moment, not what a later profile answer brings.
    QObject::connect(auth.get(), &AuthClient::sessionChanged, store.get(), [&] {
        nameSeen = store->displayName();
        mirrorSeen = tierMirror();
        tierSeen = store->modelTier();
        snapshotSeen = storedSnapshot().has_value();
    });
    ASSERT_TRUE(test::await(auth->signInWithEmailCode(bob, QString::fromLatin1(routes::validEmailCode))));
    EXPECT_EQ(nameSeen, QString()) << "nothing of the previous user's shows";
    EXPECT_FALSE(mirrorSeen) << "the previous user's tier is not used for the new one";
    EXPECT_EQ(tierSeen, std::nullopt);
    EXPECT_FALSE(snapshotSeen) << "the previous user's snapshot is gone";

    ASSERT_TRUE(test::waitUntil([&] { return store->displayName() == u"Bob"_qs; }));
    EXPECT_EQ(store->modelTier(), ModelTier::balanced);
    EXPECT_EQ(tierMirror(), u"balanced"_qs);
    EXPECT_EQ(storedSnapshot()->userId, userOf(bob));
}

// The snapshot rules, with the signed-in user given directly.
TEST(AccountSnapshotTest, HydrateAppliesOnlyTheCurrentUsersSnapshot) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.path() + u"/prefs.ini"_qs);
    std::optional<QString> user = u"A"_qs;
    std::optional<ModelTier> mirror;
    bool mirrorCleared = false;
    AccountStore::Service service;
    // The callbacks capture the locals by reference, so assigning `user` changes who is signed in
    // without building a new store.
    service.currentUserId = [&] { return user; };
    service.cacheHotkeyTier = [&](ModelTier t) { mirror = t; };
    service.clearHotkeyTier = [&] { mirrorCleared = true; mirror.reset(); };
    AccountStore store(service, defaults, nullptr);

    const AccountSnapshot full{u"A"_qs, u"Ada"_qs, true, OutputStyle::detailed, ModelTier::great, -3.0e7};
    // `applies` is the expected return value and `kept` tells whether the stored data survives.
    // Another user's snapshot and unreadable ones are dropped, but without a user the snapshot
    // stays, as the session may not be loaded yet. One unknown style, "loud", rejects the whole
    // snapshot, while a null name counts as absent.
    const struct {
        QByteArray stored;
        std::optional<QString> user;
        bool applies;
        bool kept;
    } cases[] = {
        {full.toJson(), u"A"_qs, true, true},  // written long ago: applied all the same
        {full.toJson(), u"B"_qs, false, false},
        {full.toJson(), std::nullopt, false, true},
        {R"({"userId":"A","fetchedAt":1,"outputStyle":"loud"})", u"A"_qs, false, false},
        {R"({"userId":"A","fetchedAt":"yesterday"})", u"A"_qs, false, false},
        {R"({"userId":"A","fetchedAt":1,"displayName":null})", u"A"_qs, true, true},
        {"not json", u"A"_qs, false, false},
    };
    for (const auto& c : cases) {
        // Starts the case from an emptied store, so values applied by the case before cannot carry
        // over.
        store.reset(true, true);
        defaults.setData(snapshotKey, c.stored);
        user = c.user;
        mirrorCleared = false;
        EXPECT_EQ(store.hydrateFromCache(), c.applies) << c.stored.constData();
        EXPECT_EQ(defaults.contains(snapshotKey), c.kept) << c.stored.constData();
    }
    // The full snapshot applied: fields and the tier mirror.
    defaults.setData(snapshotKey, full.toJson());
    user = u"A"_qs;
    ASSERT_TRUE(store.hydrateFromCache());
    EXPECT_EQ(store.displayName(), u"Ada"_qs);
    EXPECT_EQ(store.outputStyle(), OutputStyle::detailed);
    EXPECT_EQ(mirror, ModelTier::great);
    // Without a tier the mirror goes.
    defaults.setData(snapshotKey, R"({"userId":"A","fetchedAt":1})");
    ASSERT_TRUE(store.hydrateFromCache());
    EXPECT_EQ(store.modelTier(), std::nullopt);
    EXPECT_TRUE(mirrorCleared);

    // Persisting leaves out what is absent; a blank name is kept as written.
    store.reset(false, false);
    // After the reset no field is set, so the user and the time are all that is left to write.
    store.persistSnapshot();
    auto written = QJsonDocument::fromJson(*defaults.data(snapshotKey)).object();
    EXPECT_EQ(written.keys(), (QStringList{u"fetchedAt"_qs, u"userId"_qs}));
    user.reset();
    // Removes what the first call wrote; otherwise the check below would find that older snapshot.
    defaults.remove(snapshotKey);
    store.persistSnapshot();
    EXPECT_FALSE(defaults.contains(snapshotKey)) << "nobody signed in: nothing written";
}
