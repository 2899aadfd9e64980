#include <QDateTime>
#include <QJsonArray>
#include <QPointer>
#include <QTemporaryDir>

#include <QCoroTask>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <memory>

#include "AccountTestSupport.h"
#include "QtTestSupport.h"
#include "account/AuthClient.h"
#include "core/AppBus.h"
#include "core/UserDefaults.h"
#include "data/HistoryFeedCache.h"
#include "data/HistoryViewModel.h"
#include "shell/MainShellView.h"
#include "shell/RootView.h"
#include "shell/SessionBridge.h"

using namespace corvane;
using namespace Qt::StringLiterals;
using corvane::test::FixtureService;
namespace routes = corvane::test::routes;

namespace {

QStringList idsOf(const QList<HistoryClient::Item>& items) {
    QStringList ids;
    for (const auto& item : items) ids << item.id;
    return ids;
}

// The root view on a real session (own keychain item, fixture auth) and a
// history model on preferences of the test's own. The fixture's history list
// belongs to the user named by the bearer token: "<user id>-1", "<user id>-2".
class RootViewSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8());
        UserDefaults::standard().setBool(QString::fromLatin1(RootView::onboardingCompleteKey), true);
        // The sign-in and shell pages reach the app's shared client, which
        // makes itself the token source when it is first used; have that
        // happen now, so the test's session is the one requests carry.
        SessionBridge::shared();
        fixture.handle("GET", "/api/history", [this](const FixtureService::Request& request) {
            const auto header = request.header("Authorization").value_or(std::string());
            const auto claims = routes::accessTokenClaims(QString::fromStdString(header.substr(header.find(' ') + 1)));
            const QString user = claims ? claims->value(u"sub"_s).toString() : u"nobody"_s;
            auto reply = FixtureService::json(200, QJsonObject{{u"history"_s, QJsonArray{routes::cannedHistoryItem(user + u"-1"_s),
                                                                                         routes::cannedHistoryItem(user + u"-2"_s)}}});
            // Runs on the fixture's thread.
            reply.delaySeconds = user == userOf(ada) ? adaListDelay.load() : 0;
            if (user == userOf(bob))
                for (int i = 0; holdBobsList && i < 4000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return reply;
        });
    }
    void TearDown() override {
        holdBobsList = false;
        root.reset();
        auth.reset();
        qunsetenv("QUILLORY_SERVICE_URL");
        UserDefaults::standard().remove(QString::fromLatin1(RootView::onboardingCompleteKey));
    }

    void start(std::optional<QString> signedInEmail) {
        if (signedInEmail)
            QCoro::waitFor(keychain.save(test::fixtureSession(*signedInEmail, double(QDateTime::currentSecsSinceEpoch()) + 3600)));
        auth = std::make_unique<AuthClient>(keychain, test::fixtureBackend(fixture));
        // The keyring answers the launch load before anything looks at the session.
        corvane::test::waitUntil([&] { return auth->isSessionLoaded(); }, 20000);
        auth->installAsAccessTokenProvider();
        root = std::make_unique<RootView>(*auth, [this] {
            return std::make_unique<HistoryViewModel>(HistoryViewModel::servicesFor(*auth), defaults);
        });
        root->resize(900, 640);
        root->show();
    }
    void signIn(const QString& email) {
        const auto result = test::await(auth->signInWithEmailCode(email, QString::fromLatin1(routes::validEmailCode)));
        ASSERT_TRUE(result.has_value());
    }
    void keepSnapshot(const QString& email, const QString& itemId) {
        const auto item = *HistoryClient::Item::fromJson(routes::cannedHistoryItem(itemId));
        HistoryFeedCache::save(userOf(email), {true, {item}}, defaults);
    }
    static QString userOf(const QString& email) { return routes::fixtureUserId(email); }
    QStringList listOf(const QString& email) const { return {userOf(email) + u"-1"_s, userOf(email) + u"-2"_s}; }
    HistoryViewModel& model() { return root->historyModel(); }
    bool showsListOf(const QString& email) { return idsOf(model().items()) == listOf(email); }
    // For checks that no request went out: one would leave over the network
    // and the app shows no sign of it, so only time passing can show its absence.
    void settle() { test::waitUntil([] { return false; }, 150); }

    // Read by the fixture's thread, so they outlive it.
    std::atomic<double> adaListDelay = 0;
    // Bob's list is answered only once the test lets it go.
    std::atomic<bool> holdBobsList = false;
    const QString ada = u"ada@example.com"_s;
    const QString bob = u"bob@example.com"_s;
    FixtureService fixture;
    test::TestKeychain keychain;
    QTemporaryDir dir;
    UserDefaults defaults{dir.path() + u"/prefs.ini"_s};
    std::unique_ptr<AuthClient> auth;
    std::unique_ptr<RootView> root;
};

TEST_F(RootViewSessionTest, LaunchShowsTheKeptListThenLoadsAndEachRewriteReloads) {
    keepSnapshot(ada, u"kept-1"_s);
    adaListDelay = 0.4;
    start(ada);
    EXPECT_EQ(root->screen(), RootView::Screen::shell);
    // The kept list is on screen before the service answers, without a spinner.
    ASSERT_TRUE(test::waitUntil([&] { return fixture.count("/api/history") == 1; }));
    EXPECT_EQ(idsOf(model().items()), QStringList{u"kept-1"_s});
    EXPECT_FALSE(model().showsFirstLoad());

    ASSERT_TRUE(test::waitUntil([&] { return showsListOf(ada); }));
    EXPECT_EQ(idsOf(HistoryFeedCache::load(userOf(ada), defaults)->items), listOf(ada));

    adaListDelay = 0;
    AppBus::instance().postRewriteCompleted();
    AppBus::instance().postRewriteCompleted();
    EXPECT_TRUE(test::waitUntil([&] { return fixture.count("/api/history") == 3; }));
    settle();
    EXPECT_EQ(fixture.count("/api/history"), 3);
}

TEST_F(RootViewSessionTest, SignOutForgetsTheListAndTheNextUserGetsTheirOwn) {
    keepSnapshot(bob, u"bob-kept"_s);
    start(ada);
    ASSERT_TRUE(test::waitUntil([&] { return showsListOf(ada); }));
    ASSERT_TRUE(HistoryFeedCache::load(userOf(ada), defaults));
    QPointer<MainShellView> adasShell = qobject_cast<MainShellView*>(root->currentPage());
    ASSERT_TRUE(adasShell);

    test::await(auth->signOut());
    EXPECT_EQ(root->screen(), RootView::Screen::signIn);
    EXPECT_TRUE(test::waitUntil([&] { return adasShell.isNull(); })) << "the signed-out shell is dropped";
    EXPECT_TRUE(model().items().isEmpty());
    EXPECT_FALSE(model().historyEnabled());
    EXPECT_FALSE(HistoryFeedCache::load(userOf(ada), defaults));
    EXPECT_TRUE(HistoryFeedCache::load(userOf(bob), defaults));

    // Signed out: neither the restarted task nor a completed rewrite asks the service.
    AppBus::instance().postRewriteCompleted();
    settle();
    EXPECT_EQ(fixture.count("/api/history"), 1);

    holdBobsList = true;
    signIn(bob);
    EXPECT_EQ(root->screen(), RootView::Screen::shell);
    EXPECT_NE(qobject_cast<MainShellView*>(root->currentPage()), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return idsOf(model().items()) == QStringList{u"bob-kept"_s}; }));
    holdBobsList = false;
    ASSERT_TRUE(test::waitUntil([&] { return showsListOf(bob); }));
}

TEST_F(RootViewSessionTest, AnotherUserSigningInOverAPresentSessionNeverSeesThePreviousList) {
    start(ada);
    ASSERT_TRUE(test::waitUntil([&] { return showsListOf(ada); }));
    // A reload for ada is still on its way when bob's session replaces hers.
    adaListDelay = 0.5;
    AppBus::instance().postRewriteCompleted();
    ASSERT_TRUE(test::waitUntil([&] { return fixture.count("/api/history") == 2; }));

    signIn(bob);
    EXPECT_EQ(root->screen(), RootView::Screen::shell);
    // The sign-in returns once the keyring has the session; bob's list may be in by then.
    EXPECT_TRUE(model().items().isEmpty() || showsListOf(bob));
    EXPECT_FALSE(HistoryFeedCache::load(userOf(ada), defaults));
    ASSERT_TRUE(test::waitUntil([&] { return showsListOf(bob); }));

    // Ada's late answer is dropped.
    ASSERT_TRUE(test::waitUntil([&] { return fixture.count("/api/history") == 3; }));
    test::waitUntil([] { return false; }, 700);
    EXPECT_TRUE(showsListOf(bob));
    EXPECT_FALSE(HistoryFeedCache::load(userOf(ada), defaults));
}

TEST_F(RootViewSessionTest, FirstRunWithASessionLoadsOnceBeforeTheShellShows) {
    UserDefaults::standard().setBool(QString::fromLatin1(RootView::onboardingCompleteKey), false);
    start(ada);
    EXPECT_EQ(root->screen(), RootView::Screen::firstRun);
    ASSERT_TRUE(test::waitUntil([&] { return showsListOf(ada); }));

    root->completeOnboarding();
    EXPECT_EQ(root->screen(), RootView::Screen::shell);
    settle();
    EXPECT_EQ(fixture.count("/api/history"), 1);
}

}  // namespace
