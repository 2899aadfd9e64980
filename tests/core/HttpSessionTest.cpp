#include <QTimer>
#include <gtest/gtest.h>

#include "FixtureService.h"
#include "QtTestSupport.h"
#include "core/HttpSession.h"

using namespace corvane;
using corvane::test::FixtureService;

TEST(HttpSessionTest, AnswersCarryStatusBodyAndHeadersEvenFor4xx) {
    FixtureService fixture;
    auto reply = FixtureService::json(418, std::string(R"({"x":1})"));
    reply.headers.emplace("X-Thing", "yes");
    fixture.script("GET", "/teapot", reply);
    HttpRequest req;
    req.url = QUrl(fixture.baseUrl() + QStringLiteral("/teapot"));
    const auto result = test::await(HttpSession::shared().send(req));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, 418);
    EXPECT_EQ(result->body, QByteArray(R"({"x":1})"));
    EXPECT_EQ(result->header("x-thing"), QByteArray("yes"));
}

TEST(HttpSessionTest, StalledServerTimesOutAndCancelAbortsWithCancelled) {
    FixtureService fixture;
    auto slow = FixtureService::json(200, std::string("{}"));
    slow.delaySeconds = 5;
    fixture.script("GET", "/slow", slow);

    HttpRequest req;
    req.url = QUrl(fixture.baseUrl() + QStringLiteral("/slow"));
    req.timeoutSeconds = 0.3;
    const auto timedOut = test::await(HttpSession::shared().send(req));
    ASSERT_FALSE(timedOut.has_value());
    EXPECT_TRUE(timedOut.error().isTimeout());

    HttpRequest cancelled;
    cancelled.url = req.url;
    QTimer::singleShot(100, [token = cancelled.cancel] { token.cancel(); });
    const auto result = test::await(HttpSession::shared().send(cancelled));
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().isCancelled());
}

// A cancel must not run the waiting code inside the canceller's own call:
// the canceller may be in the middle of changing the state that code reads.
TEST(HttpSessionTest, CancelFinishesTheWaiterOnALaterTurnOfTheEventLoop) {
    FixtureService fixture;
    auto slow = FixtureService::json(200, std::string("{}"));
    slow.delaySeconds = 5;
    fixture.script("GET", "/slow", slow);

    HttpRequest request;
    request.url = QUrl(fixture.baseUrl() + QStringLiteral("/slow"));
    CancelToken token = request.cancel;
    std::optional<HttpResult> result;
    auto sending = [](HttpRequest request, std::optional<HttpResult>* out) -> QCoro::Task<> {
        *out = co_await HttpSession::shared().send(std::move(request));
    };
    auto task = sending(std::move(request), &result);
    ASSERT_TRUE(test::waitUntil([&] { return fixture.count("/slow") >= 1; }));
    token.cancel();
    EXPECT_FALSE(result.has_value()) << "the waiter ran inside cancel()";
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    ASSERT_FALSE(result->has_value());
    EXPECT_TRUE(result->error().isCancelled());
    test::await(std::move(task));
}

TEST(HttpSessionTest, HugeAnswerIsRefusedAsTooLarge) {
    FixtureService fixture;
    fixture.script("GET", "/huge", FixtureService::json(200, std::string(3 * 1024 * 1024, 'a')));
    HttpSession session;
    session.setMaxBodyBytes(1024 * 1024);
    HttpRequest req;
    req.url = QUrl(fixture.baseUrl() + QStringLiteral("/huge"));
    const auto result = test::await(session.send(req));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, TransportError::Kind::TooLarge);
}

TEST(HttpSessionTest, RefusedConnectionIsATransportError) {
    int port = 0;
    {
        FixtureService fixture;
        port = fixture.port();
    }
    HttpRequest req;
    req.url = QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port));
    const auto result = test::await(HttpSession::shared().send(req));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, TransportError::Kind::Other);
    EXPECT_EQ(result.error().code, QNetworkReply::ConnectionRefusedError);
}
