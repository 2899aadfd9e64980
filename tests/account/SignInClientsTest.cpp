/*
 * Sends sign-in requests to a local fixture service and checks what goes over the wire, how the
 * answers turn into results or errors, and that neither address nor code reaches the log. The
 * clients' functions are static and find the service through QUILLORY_SERVICE_URL, so a test
 * redirects them by changing that variable. The table tests script one reply, clear the log, make
 * one call and then check its result, in that order, so each case stands alone.
 */
#include <QJsonDocument>

#include <gtest/gtest.h>

#include "FixtureService.h"
#include "QtTestSupport.h"
#include "account/MagicLinkClient.h"
#include "account/VerifyOtpClient.h"
#include "core/Log.h"

using namespace corvane;
using corvane::test::FixtureService;

namespace {

// GoogleTest builds a new fixture object for each test, so the service starts with no recorded
// requests and a test may count them or take the first. The variable is removed afterwards because
// it belongs to the process and would otherwise still name a service that is gone.
class SignInClientsTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8()); }
    void TearDown() override { qunsetenv("QUILLORY_SERVICE_URL"); }
    FixtureService fixture;
};

FixtureService::Reply reply(int status, std::string body) {
    FixtureService::Reply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

}  // namespace

TEST_F(SignInClientsTest, SendCodePostsTheAddressAndMapsStatuses) {
    LogCapture logs;
    // No reply is scripted here, so the service's own answer has to count as success.
    ASSERT_TRUE(test::await(MagicLinkClient::sendCode(u"ada@example.com"_qs)));
    const auto sent = fixture.requests("/api/auth/magic-link");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, R"({"email":"ada@example.com","from":"app"})");
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
    EXPECT_FALSE(sent[0].header("Authorization"));
    EXPECT_EQ(logs.count(Log::Level::Info, u"magic-link sent"_qs, u"auth"_qs), 1);

    // A null description marks a case that must succeed. bodyText is what the error has to keep of
    // the body: an empty body stays empty, while bytes that are not UTF-8 are replaced by
    // "<empty>".
    const struct {
        int status;
        std::string body;
        const char* description;
        const char* bodyText;
    } cases[] = {
        {204, "", nullptr, nullptr},
        {400, R"({"error":"bad address ada@example.com"})", "That email address isn't valid.", R"({"error":"bad address ada@example.com"})"},
        {429, "", "Too many sign-in attempts. Try again in a minute.", ""},
        {500, "\xff\xfe", "The server couldn't send the link (status 500).", "<empty>"},
    };
    for (const auto& c : cases) {
        fixture.scriptOnce("POST", "/api/auth/magic-link", reply(c.status, c.body));
        logs.clear();
        const auto result = test::await(MagicLinkClient::sendCode(u"ada@example.com"_qs));
        if (!c.description) {
            EXPECT_TRUE(result) << c.status;
            // A success holds no error, so the checks below must not run for it.
            continue;
        }
        ASSERT_FALSE(result) << c.status;
        EXPECT_EQ(result.error().kind(), MagicLinkError::Kind::server);
        EXPECT_EQ(result.error().status(), c.status);
        EXPECT_EQ(result.error().description(), QString::fromUtf8(c.description));
        EXPECT_EQ(result.error().body(), QString::fromUtf8(c.bodyText));
        // The length counts the raw bytes: the 500 case logs bodyLength=2 although its error text
        // reads "<empty>".
        EXPECT_EQ(logs.count(Log::Level::Error, u"magic-link POST failed status=%1 bodyLength=%2"_qs.arg(c.status).arg(c.body.size())), 1);
        // The address and the body never reach the log.
        EXPECT_FALSE(logs.allText().contains(u"example.com"_qs)) << logs.allText().toStdString();
    }
}

TEST_F(SignInClientsTest, VerifyDecodesTheAnswerAndMapsStatuses) {
    LogCapture logs;
    auto ok = test::await(VerifyOtpClient::verify(u"ada@example.com"_qs, u"123456"_qs));
    ASSERT_TRUE(ok) << ok.error().description().toStdString();
    EXPECT_EQ(fixture.requests("/api/auth/verify-otp").at(0).body, R"({"email":"ada@example.com","token":"123456"})");
    EXPECT_FALSE(ok->accessToken.isEmpty());
    ASSERT_TRUE(ok->user && ok->user->id);

    // An empty error marks a case that must succeed. Expiry and user may each be absent, but an
    // answer without a refresh token is a decoding error even with status 200. Of the failing
    // statuses only 401 has a kind of its own; the others share one and differ in their text.
    const struct {
        int status;
        std::string body;
        std::optional<VerifyOtpError::Kind> error;
        const char* description;
    } cases[] = {
        {200, R"({"access_token":"a","refresh_token":"r","expires_at":1700000000})", std::nullopt, nullptr},
        {200, R"({"access_token":"a","refresh_token":"r","user":{"id":"u1"}})", std::nullopt, nullptr},
        {200, R"({"access_token":"a"})", VerifyOtpError::Kind::decoding,
         "The data couldn't be read because it isn't in the correct format."},
        {401, R"({"error":"code 654321 wrong"})", VerifyOtpError::Kind::invalidCode, "That code didn't match. Try the latest email."},
        {400, "{}", VerifyOtpError::Kind::server, "Couldn't verify the code (status 400)."},
        {429, "", VerifyOtpError::Kind::server, "Too many attempts. Try again in a minute."},
        {503, "", VerifyOtpError::Kind::server, "Couldn't verify the code (status 503)."},
    };
    for (const auto& c : cases) {
        fixture.scriptOnce("POST", "/api/auth/verify-otp", reply(c.status, c.body));
        logs.clear();
        const auto result = test::await(VerifyOtpClient::verify(u"ada@example.com"_qs, u"654321"_qs));
        // Stops the test on a mismatch, so error() below is read only from a result that holds
        // one.
        ASSERT_EQ(result.has_value(), !c.error) << c.body;
        if (c.error) {
            EXPECT_EQ(result.error().kind(), *c.error) << c.body;
            EXPECT_EQ(result.error().description(), QString::fromUtf8(c.description));
        }
        // The decoding case arrives with status 200, so this line is not expected of it. The text
        // ends before the number, which leaves the length itself unchecked.
        if (c.status >= 300) EXPECT_EQ(logs.count(Log::Level::Error, u"verify-otp POST failed status=%1 bodyLength="_qs.arg(c.status)), 1);
        EXPECT_FALSE(logs.allText().contains(u"654321"_qs)) << "the code is never logged";
        EXPECT_FALSE(logs.allText().contains(u"example.com"_qs)) << "the address is never logged";
    }
    // Decoded without the service, to show that a null email reads as absent and a whole-number
    // expiry becomes a double.
    const auto decoded = VerifyOtpClient::Response::fromJson(R"({"access_token":"a","refresh_token":"r","expires_at":17,"user":{"id":"u1","email":null}})");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->expiresAt, 17.0);
    EXPECT_EQ(decoded->user->id, u"u1"_qs);
    EXPECT_FALSE(decoded->user->email);
}

TEST_F(SignInClientsTest, UnreachableServiceAndBadEndpoint) {
    FixtureService::Reply slow = reply(200, "{}");
    fixture.scriptOnce("POST", "/api/auth/magic-link", slow);
    // The address is read anew at each call, so the change takes effect at once. With nothing
    // listening on that port the connection fails, and the error is of the transport kind, with no
    // status to map.
    qputenv("QUILLORY_SERVICE_URL", "http://127.0.0.1:1");
    const auto offline = test::await(MagicLinkClient::sendCode(u"ada@example.com"_qs));
    ASSERT_FALSE(offline);
    EXPECT_EQ(offline.error().kind(), MagicLinkError::Kind::transport);

    // A well-formed URL with another scheme is also reported as malformed, by each client in its
    // own words.
    qputenv("QUILLORY_SERVICE_URL", "ftp://example.com");
    const auto badMagic = test::await(MagicLinkClient::sendCode(u"ada@example.com"_qs));
    ASSERT_FALSE(badMagic);
    EXPECT_EQ(badMagic.error().description(), u"Magic-link endpoint URL is malformed."_qs);
    const auto badVerify = test::await(VerifyOtpClient::verify(u"ada@example.com"_qs, u"1"_qs));
    ASSERT_FALSE(badVerify);
    EXPECT_EQ(badVerify.error().description(), u"Verify endpoint URL is malformed."_qs);
}
