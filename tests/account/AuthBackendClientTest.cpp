/*
 * Runs AuthBackendClient against a local HTTP fixture and checks how answers become sessions or
 * typed errors. The first test swaps in scripted replies for the token route and compares the
 * error kind, description and the requests that arrived. The second hands token pairs to
 * setSession() and counts token requests to tell a plain confirmation from a refresh. The client
 * keeps the session it was given, so the order of calls matters: currentUser() works only once a
 * session has been set.
 */
#include <QDateTime>

#include <gtest/gtest.h>

#include "FixtureService.h"
#include "QtTestSupport.h"
#include "account/AuthBackendClient.h"
#include "routes/FixtureRoutes.h"

using namespace corvane;
using corvane::test::FixtureService;
namespace routes = corvane::test::routes;

TEST(AuthBackendClientTest, RefreshAnswersAndTheirErrors) {
    FixtureService fixture;
    AuthBackendClient backend({fixture.baseUrl(), u"pk"_qs});
    const QString rt = routes::mintRefreshToken(u"u-1"_qs, u"a@example.com"_qs);

    const auto ok = test::await(backend.refreshSession(rt));
    ASSERT_TRUE(ok);
    // The expiry is a moment in seconds since the epoch, one hour ahead. The tolerance of 5 covers
    // the time that passes between the answer and this check.
    EXPECT_NEAR(*ok->expiresAt, double(QDateTime::currentSecsSinceEpoch()) + 3600, 5);
    EXPECT_EQ(ok->user->id, u"u-1"_qs);
    EXPECT_EQ(fixture.requests("/auth/v1/token").at(0).header("apikey"), "pk");

    // The status alone does not decide the kind: a 400 or 403 that names a lost session or refresh
    // token gives sessionMissing, while 429 and 500 give api. A 200 is still invalidResponse if
    // its JSON is no usable session, such as an empty array.
    const struct {
        int status;
        std::string body;
        AuthBackendError::Kind kind;
    } cases[] = {
        {400, R"({"code":400,"error_code":"refresh_token_not_found","msg":"Invalid Refresh Token: Refresh Token Not Found"})",
         AuthBackendError::Kind::sessionMissing},
        {400, R"({"code":400,"error_code":"refresh_token_already_used","msg":"Invalid Refresh Token: Already Used"})",
         AuthBackendError::Kind::sessionMissing},
        {403, R"({"code":403,"error_code":"session_not_found","msg":"Session from session_id claim in JWT does not exist"})",
         AuthBackendError::Kind::sessionMissing},
        {400, R"({"error":"invalid_grant","error_description":"Invalid Refresh Token: Refresh Token Not Found"})",
         AuthBackendError::Kind::sessionMissing},
        {429, R"({"code":429,"error_code":"over_request_rate_limit","msg":"Request rate limit reached"})", AuthBackendError::Kind::api},
        {500, "oops", AuthBackendError::Kind::api},
        {200, R"({"access_token":"a","refresh_token":"r"})", AuthBackendError::Kind::invalidResponse},
        {200, "[]", AuthBackendError::Kind::invalidResponse},
    };
    for (const auto& c : cases) {
        FixtureService::Reply reply;
        reply.status = c.status;
        reply.body = c.body;
        // The reply is scripted right before the one refresh it should answer, so a result is
        // compared with its own case.
        fixture.scriptOnce("POST", "/auth/v1/token", reply);
        const auto result = test::await(backend.refreshSession(rt));
        ASSERT_FALSE(result) << c.body;
        EXPECT_EQ(result.error().kind(), c.kind) << c.body;
    }
    FixtureService::Reply limited;
    limited.status = 429;
    limited.body = R"({"msg":"Request rate limit reached"})";
    // The description shown for a failure is taken from the msg field of the answer.
    fixture.scriptOnce("POST", "/auth/v1/token", limited);
    EXPECT_EQ(test::await(backend.refreshSession(rt)).error().description(), u"Request rate limit reached"_qs);

    // A redirect to another host is an error of the backend; the refresh token
    // never reaches the other host.
    FixtureService elsewhere;
    fixture.scriptOnce("POST", "/auth/v1/token", FixtureService::redirect(308, elsewhere.baseUrl().toStdString() + "/auth/v1/token"));
    const auto redirected = test::await(backend.refreshSession(rt));
    ASSERT_FALSE(redirected);
    EXPECT_EQ(redirected.error().kind(), AuthBackendError::Kind::api);
    EXPECT_TRUE(elsewhere.requests().empty());
    // An answer cut off after its status line is a transport failure.
    auto cut = FixtureService::json(200, routes::verifyOtpAnswer(u"a@example.com"_qs));
    cut.ending = FixtureService::Reply::Ending::CutOff;
    fixture.scriptOnce("POST", "/auth/v1/token", cut);
    EXPECT_EQ(test::await(backend.refreshSession(rt)).error().kind(), AuthBackendError::Kind::transport);

    // An unreachable address gives a transport error. The same client answers currentUser() with
    // sessionMissing instead, so the lack of a session takes precedence over the lack of a
    // network.
    AuthBackendClient offline({u"http://127.0.0.1:1"_qs, u"pk"_qs});
    EXPECT_EQ(test::await(offline.refreshSession(rt)).error().kind(), AuthBackendError::Kind::transport);
    EXPECT_EQ(test::await(offline.currentUser()).error().kind(), AuthBackendError::Kind::sessionMissing) << "no live session";
}

TEST(AuthBackendClientTest, SetSessionConfirmsTheUserOrRefreshesAnExpiredToken) {
    FixtureService fixture;
    AuthBackendClient backend({fixture.baseUrl(), u"pk"_qs});
    const double now = double(QDateTime::currentSecsSinceEpoch());
    // With 600 seconds left the token is still good, so setSession() should confirm it without
    // touching the token route.
    const QString access = routes::mintAccessToken(u"u-1"_qs, u"a@example.com"_qs, qint64(now) + 600);
    const QString refresh = routes::mintRefreshToken(u"u-1"_qs, u"a@example.com"_qs);

    EXPECT_EQ(AuthBackendClient::tokenExpiry(access), qint64(now) + 600);
    EXPECT_FALSE(AuthBackendClient::tokenExpiry(u"opaque"_qs));

    const auto live = test::await(backend.setSession(access, refresh));
    ASSERT_TRUE(live);
    EXPECT_EQ(live->accessToken, access);
    EXPECT_EQ(live->user->id, u"u-1"_qs);
    EXPECT_EQ(fixture.count("/auth/v1/token"), 0);
    const auto user = test::await(backend.currentUser());
    ASSERT_TRUE(user);
    EXPECT_EQ(user->email, u"a@example.com"_qs);

    // One second past its expiry is enough: the token count goes from 0 to 1, and both the
    // returned and the kept session carry the new token.
    const QString expired = routes::mintAccessToken(u"u-1"_qs, u"a@example.com"_qs, qint64(now) - 1);
    const auto renewed = test::await(backend.setSession(expired, refresh));
    ASSERT_TRUE(renewed);
    EXPECT_EQ(fixture.count("/auth/v1/token"), 1);
    EXPECT_NE(renewed->accessToken, expired);
    EXPECT_EQ(backend.session()->accessToken, renewed->accessToken);

    // The text has three parts like a JWT but is not a valid one. Kind api with status 401 shows
    // that the refusal came as an HTTP answer.
    const auto refused = test::await(backend.setSession(u"x.y.z"_qs, refresh));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), AuthBackendError::Kind::api);
    EXPECT_EQ(refused.error().status(), 401);
}
