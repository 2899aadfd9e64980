/*
 * Runs sign-in, cache and improvement client together against a local fixture service. A saved
 * session is restored first, then the same input is sent again and again while the account
 * changes. Whether an answer was served from the cache shows if the change had emptied it.
 */
#include <QDateTime>
#include <QTemporaryDir>

#include <QCoroTask>
#include <gtest/gtest.h>

#include "AccountTestSupport.h"
#include "QtTestSupport.h"
#include "account/AuthClient.h"
#include "capture/ImprovementCache.h"
#include "capture/ImprovementClient.h"

using namespace corvane;
namespace routes = corvane::test::routes;

// Cached answers belong to the account that asked: signing out, or another
// user signing in, empties the cache before anything else can read it.
TEST(CacheAccountTest, SignOutAndAChangeOfUserEmptyTheCache) {
    test::FixtureService fixture;
    qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8());
    test::TestKeychain keychain;
    // The session expires an hour from now, so it is still valid when the restore reads it.
    QCoro::waitFor(keychain.save(test::fixtureSession(u"ada@example.com"_qs, double(QDateTime::currentSecsSinceEpoch()) + 3600)));
    AuthClient auth(keychain, test::fixtureBackend(fixture));
    // The restore runs asynchronously; asking for an improvement earlier could go out before the
    // first account is in place.
    ASSERT_TRUE(test::waitUntil([&] { return auth.isRestoreDone(); }));
    auth.installAsAccessTokenProvider();

    QTemporaryDir dir;
    ImprovementCache cache(dir.path() + u"/cache.sqlite"_qs);
    cache.clearWhenAccountChanges(auth);
    ImprovementClient client(cache);
    ImprovementClient::ImproveInput input;
    input.text = u"draft a note"_qs;
    input.modelTier = ModelTier::fast;

    // Sends the same input each time, so only the cache's state can change the result, which is
    // true for a cached answer.
    auto improveOnce = [&] {
        const auto out = test::await(client.improve(input));
        EXPECT_TRUE(out);
        return out && out->cached;
    };
    EXPECT_FALSE(improveOnce());
    EXPECT_TRUE(improveOnce()) << "same account: served from the cache";

    // Another user signs in (e-mail code): nothing of the first account's is served.
    ASSERT_TRUE(test::await(auth.signInWithEmailCode(u"bob@example.com"_qs, QString::fromLatin1(routes::validEmailCode))));
    EXPECT_FALSE(auth.session()->accessToken.isEmpty()) << "right after sign-in";
    EXPECT_FALSE(improveOnce());
    ASSERT_TRUE(auth.session());
    const std::string bobToken = auth.session()->accessToken.toStdString();
    EXPECT_FALSE(bobToken.empty()) << auth.session()->userId.toStdString() << " " << auth.session()->refreshToken.size() << " " << auth.session()->accessToken.size();
    // Shows that the miss went out to the service under the second user's token, not the first
    // one's.
    EXPECT_EQ(fixture.requests("/api/improve").back().header("Authorization"), "Bearer " + bobToken);
    EXPECT_TRUE(improveOnce());

    // Sign-out empties it too.
    test::await(auth.signOut());
    // Nobody is signed in now, so the cache is asked directly. The key must be built from the same
    // text and tier as the input above, or the lookup would miss for the wrong reason.
    const QString key = ImprovementCache::hashKey(ImprovementCache::keyText(input.text, {}, std::nullopt, std::nullopt, ModelTier::fast));
    EXPECT_FALSE(test::await(cache.get(key)));
    // The variable belongs to the whole process and would otherwise point later tests at a fixture
    // that is gone.
    qunsetenv("QUILLORY_SERVICE_URL");
}
