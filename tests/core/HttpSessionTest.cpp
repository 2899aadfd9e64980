#include <QProcess>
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

// Without a declared length the limit must hold as the body arrives: the
// answer is cut off once past it, not read to its end first.
TEST(HttpSessionTest, ChunkedAnswerIsCutOffAsSoonAsItPassesTheLimit) {
    FixtureService fixture;
    auto endless = FixtureService::json(200, std::string(64 * 1024, 'a'));
    endless.ending = FixtureService::Reply::Ending::Chunked;
    endless.chunkedBytes = std::size_t(256) * 1024 * 1024;
    endless.sentBytes = std::make_shared<std::atomic<std::size_t>>(0);
    fixture.script("GET", "/endless", endless);
    HttpSession session;
    session.setMaxBodyBytes(1024 * 1024);
    HttpRequest req;
    req.url = QUrl(fixture.baseUrl() + QStringLiteral("/endless"));
    // The stand-in compresses when asked to, and 256 MB of one letter would
    // cross the wire as a few hundred kilobytes: ask for the bytes as they are.
    req.headers.append({QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity")});
    const auto result = test::await(session.send(req));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, TransportError::Kind::TooLarge);
    EXPECT_LT(endless.sentBytes->load(), std::size_t(32) * 1024 * 1024) << "the answer was read far past the limit";

    // Within the limit a chunked answer arrives whole.
    auto small = FixtureService::json(200, std::string(1000, 'b'));
    small.ending = FixtureService::Reply::Ending::Chunked;
    small.chunkedBytes = 5000;
    fixture.script("GET", "/small", small);
    req.url = QUrl(fixture.baseUrl() + QStringLiteral("/small"));
    const auto whole = test::await(session.send(req));
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->body, QByteArray(5000, 'b'));
}

// Packed answers far past the limit: Qt stops unpacking at a safety limit of
// its own and hands on the rest still packed. Neither is ever an answer:
// the service's own compression, and an answer packed though nobody asked.
TEST(HttpSessionTest, PackedAnswersFarPastTheLimitAreNeverAnswers) {
    FixtureService fixture;
    auto endless = FixtureService::json(200, std::string(64 * 1024, 'a'));
    endless.ending = FixtureService::Reply::Ending::Chunked;
    endless.chunkedBytes = std::size_t(256) * 1024 * 1024;
    fixture.script("GET", "/endless", endless);
    FixtureService::Reply packed;
    packed.body = qCompress(QByteArray(64 * 1024 * 1024, 'a'), 9).mid(4).toStdString();  // a zlib stream
    packed.contentType = "application/octet-stream";
    packed.headers.emplace("Content-Encoding", "deflate");
    fixture.script("GET", "/packed", packed);
    HttpSession session;
    session.setMaxBodyBytes(1024 * 1024);
    for (int round = 0; round < 3; ++round) {
        for (const char* path : {"/endless", "/packed"}) {
            SCOPED_TRACE(std::string(path) + " round " + std::to_string(round));
            HttpRequest req;
            req.url = QUrl(fixture.baseUrl() + QString::fromLatin1(path));
            const auto result = test::await(session.send(req));
            ASSERT_FALSE(result.has_value()) << "a success of " << result->body.size() << " bytes";
            if (std::string(path) == "/endless")
                EXPECT_EQ(result.error().kind, TransportError::Kind::TooLarge);
            else
                EXPECT_EQ(result.error().code, QNetworkReply::UnknownContentError) << result.error().message.toStdString();
        }
    }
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

// The other server stands for another host: a redirect there must not carry
// the request (its credentials, its body) along.
TEST(HttpSessionTest, RedirectsStayWithinTheRequestsOrigin) {
    FixtureService service;
    FixtureService other;
    service.script("POST", "/moved", FixtureService::redirect(307, other.baseUrl().toStdString() + "/stolen"));
    service.script("POST", "/here", FixtureService::redirect(307, service.baseUrl().toStdString() + "/there"));
    service.script("POST", "/there", FixtureService::json(200, std::string(R"({"ok":true})")));

    auto post = [](const QString& url) {
        HttpRequest req;
        req.url = QUrl(url);
        req.method = "POST";
        req.setHeader("Authorization", "Bearer secret-token");
        req.setJsonBody(R"({"prompt":"captured words"})");
        return req;
    };
    for (int status : {301, 302, 303, 307, 308}) {
        service.script("POST", "/moved", FixtureService::redirect(status, other.baseUrl().toStdString() + "/stolen"));
        const auto refused = test::await(HttpSession::shared().send(post(service.baseUrl() + QStringLiteral("/moved"))));
        ASSERT_TRUE(refused.has_value()) << status;
        EXPECT_EQ(refused->status, status);
        EXPECT_FALSE(refused->isSuccess());
    }
    EXPECT_TRUE(other.requests().empty()) << "the other host was contacted";

    const auto followed = test::await(HttpSession::shared().send(post(service.baseUrl() + QStringLiteral("/here"))));
    ASSERT_TRUE(followed.has_value());
    EXPECT_EQ(followed->status, 200);
    ASSERT_EQ(service.count("/there"), 1);
    EXPECT_EQ(service.requests("/there").front().header("Authorization"), std::optional<std::string>("Bearer secret-token"));
    EXPECT_EQ(service.requests("/there").front().body, R"({"prompt":"captured words"})");

    // A request without credentials (the update feed) may move to another
    // host over https only: from a local http feed, plain http elsewhere
    // ("localhost" is another host than 127.0.0.1) is not followed.
    other.script("GET", "/feed", FixtureService::json(200, std::string("{}")));
    HttpRequest feed;
    feed.url = QUrl(service.baseUrl() + QStringLiteral("/feed"));
    feed.followRedirectsToOtherOrigins = true;
    const QString elsewhere = QStringLiteral("http://localhost:%1/feed").arg(other.port());
    for (const QString& target : {other.baseUrl() + QStringLiteral("/feed"), elsewhere}) {
        SCOPED_TRACE(target.toStdString());
        service.script("GET", "/feed", FixtureService::redirect(302, target.toStdString()));
        const auto moved = test::await(HttpSession::shared().send(feed));
        ASSERT_TRUE(moved.has_value());
        EXPECT_EQ(moved->status, 302);
    }
    EXPECT_EQ(other.count("/feed"), 0) << "the feed went to plain http on another host";
}

TEST(HttpSessionTest, AnswersThatDoNotEndCleanlyAreTransportErrors) {
    FixtureService fixture;
    const std::string complete = R"({"improved_prompt":"whole document"})";
    for (auto ending : {FixtureService::Reply::Ending::CutOff, FixtureService::Reply::Ending::Reset}) {
        for (int status : {200, 500}) {
            auto reply = FixtureService::json(status, complete);
            reply.ending = ending;
            // A standing answer: Qt may send a GET again on a fresh connection.
            fixture.script("GET", "/cut", reply);
            HttpRequest req;
            req.url = QUrl(fixture.baseUrl() + QStringLiteral("/cut"));
            const auto result = test::await(HttpSession::shared().send(req));
            if (status != 200 && result) {
                // Qt may keep the error it derived from the status: still no usable answer.
                EXPECT_FALSE(result->isSuccess());
                continue;
            }
            ASSERT_FALSE(result.has_value()) << int(ending) << " " << status << ": status " << result->status;
            EXPECT_EQ(result.error().kind, TransportError::Kind::Other);
            EXPECT_NE(result.error().code, QNetworkReply::NoError);
        }
    }
    // The same route answering in full still works.
    fixture.script("GET", "/cut", FixtureService::json(200, complete));
    HttpRequest req;
    req.url = QUrl(fixture.baseUrl() + QStringLiteral("/cut"));
    const auto whole = test::await(HttpSession::shared().send(req));
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->body, QByteArray::fromStdString(complete));
}

// A quitting app whose network thread outlives the application object can
// crash on its way out when a kept-alive connection closes late.
TEST(HttpSessionTest, QuittingStopsTheNetworkThreadWhileTheApplicationIsWhole) {
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QStringLiteral(QUILLORY_HTTP_QUIT_PROBE), {});
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAll().toStdString();
}
