/*
 * Takes the shared auth client through one life against a fixture service: a saved session is
 * restored, its access token is handed out, and signing out empties both the token source and the
 * keychain item.
 */
#include <QDateTime>

#include <QCoroTask>
#include <gtest/gtest.h>

#include "AccountTestSupport.h"
#include "QtTestSupport.h"
#include "account/AccessToken.h"
#include "account/AuthClient.h"

using namespace corvane;

// The app's instance reads the app's own keychain item and becomes the token
// source of every authenticated request.
TEST(SharedAuthClientTest, SharedClientRestoresTheAppItemAndProvidesTokens) {
    test::FixtureService fixture;
    // Set, like the stored session, before the first AuthClient::shared() below, which starts from
    // them.
    qputenv("QUILLORY_AUTH_URL", fixture.baseUrl().toUtf8());
    // With an hour left, the token is handed out below as it was stored.
    const auto stored = test::fixtureSession(u"ada@example.com"_qs, double(QDateTime::currentSecsSinceEpoch()) + 3600);
    QCoro::waitFor(SessionKeychain::standard().save(stored));

    EXPECT_FALSE(hasAccessTokenProvider());
    auto& client = AuthClient::shared();
    EXPECT_TRUE(hasAccessTokenProvider());
    EXPECT_EQ(&client, &AuthClient::shared());
    ASSERT_TRUE(test::waitUntil([&] { return client.isSessionLoaded(); }));
    EXPECT_EQ(client.session(), stored);
    EXPECT_EQ(test::await(validAccessToken()), stored.accessToken);
    ASSERT_TRUE(test::waitUntil([&] { return client.isRestoreDone(); }));

    test::await(client.signOut());
    EXPECT_FALSE(test::await(validAccessToken()));
    EXPECT_FALSE(QCoro::waitFor(SessionKeychain::standard().load()));
}
