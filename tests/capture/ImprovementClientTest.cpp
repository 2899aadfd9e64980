/*
 * Checks how the improvement client builds its request bodies, reads Retry-After values, and turns
 * service replies into results, errors and cache entries. The body and header tests call static
 * functions and need no network. The others run against a local HTTP fixture whose address reaches
 * the client through an environment variable; a test scripts a reply, awaits the call, then
 * compares the result with the number of requests the fixture saw. Clients in one test can share a
 * cache, so a test that needs a real request has to use a text that has not been stored yet.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <cmath>

#include "FixtureService.h"
#include "QtTestSupport.h"
#include "capture/ImprovementClient.h"
#include "core/Log.h"

using namespace corvane;
using corvane::test::FixtureService;

namespace {

// The returned lambda is a coroutine, so its body reads `token` from the closure object and not
// from its own frame. That works here because QCoro tasks start eagerly and this one never
// suspends: the token is read before the call returns. A `co_await` added before the `co_return`
// would require the provider to outlive the task. Passing `std::nullopt` stands for having no
// session.
AccessTokenProvider tokenOf(std::optional<QString> token) {
    return [token]() -> QCoro::Task<std::optional<QString>> { co_return token; };
}

class ImprovementClientTest : public ::testing::Test {
protected:
    // Runs after the members are constructed, so `client` already exists when the address is set.
    // The tests therefore rely on the address being looked up no earlier than the call itself,
    // which also lets a test switch it midway.
    void SetUp() override { qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8()); }
    // Also clears the addresses that single tests put in its place, so none of them carries over
    // into the next test.
    void TearDown() override { qunsetenv("QUILLORY_SERVICE_URL"); }

    ImprovementClient::ImproveInput input(const QString& text) {
        ImprovementClient::ImproveInput in;
        in.text = text;
        in.modelTier = ModelTier::balanced;
        return in;
    }

    // Declaration order matters: the initializer of `cache` reads `dir.path()`, and `client` is
    // built from `cache`. Destruction runs in reverse, so the client goes first, then the cache,
    // and only then the directory holding its file.
    FixtureService fixture;
    QTemporaryDir dir;
    ImprovementCache cache{dir.path() + QStringLiteral("/c.sqlite")};
    // The last argument is the timeout in seconds. At 30 it stays out of the way; the timeout test
    // builds its own client with 0.3.
    ImprovementClient client{cache, tokenOf(QStringLiteral("tok")), 30.0};
};

// `EXPECT_TRUE` records a failure but does not stop the test, so a wrong alternative still needs a
// return value. The -999 stands in for it, which avoids a throwing `std::get` and matches no error
// that the tests expect.
ImprovementError improvementError(const ImprovementClient::Failure& f) {
    EXPECT_TRUE(std::holds_alternative<ImprovementError>(f));
    return std::holds_alternative<ImprovementError>(f) ? std::get<ImprovementError>(f) : ImprovementError::server(-999);
}

}  // namespace

// Pins the exact bytes of the improve body. `QJsonObject` keeps its keys sorted, so the compact
// text does not depend on insertion order and can be compared directly.
TEST(ImprovementClientBodyTest, ImproveBodyTable) {
    using In = ImprovementClient::ImproveInput;
    In full;
    // The surrounding spaces and the newline must arrive in `prompt` unchanged; the body does not
    // trim.
    full.text = QStringLiteral("  raw text \n");
    // A file name that is absent and one that is a null string both leave out the `filename` key,
    // so the third entry becomes just `{"kind":"file"}`.
    full.attachments = {{"image", std::nullopt}, {"file", QStringLiteral("a.pdf")}, {"file", QString()}};
    full.sourceBundleId = QStringLiteral("org.gnome.TextEditor");
    full.sourceURL = QStringLiteral("https://example.com/a");
    full.windowTitle = QStringLiteral("Doc");
    full.transformInstruction = QStringLiteral("Shorter");
    full.customInstructions = QStringLiteral("Be kind");
    // Optional fields that hold a null string are dropped, not sent as empty values, and an empty
    // attachment list leaves no key either. Only the tier and the prompt remain.
    In empties;
    empties.text = QStringLiteral("t");
    empties.sourceBundleId = QString();
    empties.sourceURL = QString();
    empties.windowTitle = QString();
    empties.transformInstruction = QString();
    empties.customInstructions = QString();
    const struct {
        In in;
        ModelTier tier;
        const char* json;
    } cases[] = {
        {full, ModelTier::great,
         R"({"attachments":[{"kind":"image"},{"filename":"a.pdf","kind":"file"},{"kind":"file"}],"custom_instructions":"Be kind","model_tier":"great","prompt":"  raw text \n","source_bundle_id":"org.gnome.TextEditor","source_url":"https://example.com/a","source_window_title":"Doc","transform_instruction":"Shorter"})"},
        {empties, ModelTier::fast, R"({"model_tier":"fast","prompt":"t"})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QJsonDocument(ImprovementClient::improveBody(c.in, c.tier)).toJson(QJsonDocument::Compact), QByteArray(c.json));
}

// In contrast to the other optional parts, `answers` is written even when there are none, as `{}`.
// A null `improved`, missing instructions and an empty attachment list leave no key.
TEST(ImprovementClientBodyTest, RefineBodyTable) {
    ImprovementClient::RefineInput minimal;
    minimal.original = QStringLiteral("o");
    minimal.improved = QString();
    ImprovementClient::RefineInput full;
    full.original = QStringLiteral("o");
    full.improved = QStringLiteral("i");
    full.instructions = QStringLiteral("shorter");
    full.answers = {{QStringLiteral("q"), QStringLiteral("a")}};
    full.attachments = {{"media", std::nullopt}};
    EXPECT_EQ(QJsonDocument(ImprovementClient::refineBody(minimal, ModelTier::fast)).toJson(QJsonDocument::Compact),
              QByteArray(R"({"answers":{},"model_tier":"fast","original":"o"})"));
    EXPECT_EQ(QJsonDocument(ImprovementClient::refineBody(full, ModelTier::balanced)).toJson(QJsonDocument::Compact),
              QByteArray(R"({"answers":{"q":"a"},"attachments":[{"kind":"media"}],"improved":"i","instructions":"shorter","model_tier":"balanced","original":"o"})"));
}

// The whole value must be one finite, non-negative decimal number. Exponents are fine, so "1e2"
// gives 100, and zero is a valid wait. Spaces on either side, trailing letters, hex, HTTP dates,
// "nan", "inf" and "1e400", which overflows a double, all give no value.
TEST(ImprovementClientBodyTest, RetryAfterConversion) {
    const struct {
        const char* header;
        std::optional<double> value;
    } cases[] = {
        {"30", 30.0},  {"2.5", 2.5},      {"0", 0.0},         {"1e2", 100.0},          {" 30", std::nullopt},
        {"30s", std::nullopt}, {"", std::nullopt}, {"\t5", std::nullopt}, {"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt},
        {"nan", std::nullopt}, {"inf", std::nullopt}, {"-5", std::nullopt}, {"0x1A", std::nullopt}, {"1e400", std::nullopt},
        {"30 ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ImprovementClient::parseRetryAfter(QByteArray(c.header)), c.value) << c.header;
}

TEST_F(ImprovementClientTest, ImprovePostsWithHeadersAndCachesTheAnswer) {
    LogCapture logs;
    auto first = test::await(client.improve(input(QStringLiteral("secret words"))));
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(first->cached);
    EXPECT_EQ(first->result.improvedPrompt, QStringLiteral("Improved: secret words"));
    ASSERT_EQ(fixture.count("/api/improve"), 1);
    const auto req = fixture.requests("/api/improve").front();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.header("Authorization"), std::optional<std::string>("Bearer tok"));
    EXPECT_EQ(req.header("Content-Type"), std::optional<std::string>("application/json"));
    EXPECT_EQ(req.json().value(QStringLiteral("model_tier")).toString(), QStringLiteral("balanced"));
    EXPECT_EQ(logs.count(Log::Level::Info, QStringLiteral("improve: fresh fetch intent=writing refinable=1")), 1);

    // The same request again: from the cache, nothing sent, even with no session and no service.
    ImprovementClient offline(cache, tokenOf(std::nullopt));
    // Nothing usable is left: `offline` has no token and this address is not the fixture's.
    // Without a token an uncached improve ends in `notSignedIn`, so success here shows that the
    // cache is consulted before the session is required.
    qputenv("QUILLORY_SERVICE_URL", "http://127.0.0.1:1");
    auto second = test::await(offline.improve(input(QStringLiteral("secret words"))));
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(second->cached);
    EXPECT_EQ(second->result, first->result);
    EXPECT_EQ(fixture.count("/api/improve"), 1);
    EXPECT_EQ(logs.count(Log::Level::Debug, QStringLiteral("improve: cache hit")), 1);
    // Prompt text and token must stay out of the log. The second check is a plain substring
    // search, so even a harmless log line containing the word "token" would fail it.
    EXPECT_FALSE(logs.allText().contains(QStringLiteral("secret words")));
    EXPECT_FALSE(logs.allText().contains(QStringLiteral("tok")));
}

// The second request differs from the first in bundle id, window title and URL, yet gets the
// stored answer.
TEST_F(ImprovementClientTest, SourceContextIsNotPartOfTheCacheKeyButTheTierIs) {
    auto a = input(QStringLiteral("same"));
    a.sourceBundleId = QStringLiteral("one");
    a.windowTitle = QStringLiteral("Title one");
    ASSERT_TRUE(test::await(client.improve(a)).has_value());
    auto b = input(QStringLiteral("same"));
    b.sourceURL = QStringLiteral("https://elsewhere.example");
    EXPECT_TRUE(test::await(client.improve(b))->cached);
    // Changing only the tier turns the hit into a miss. That makes two requests for three calls:
    // the first one and this one.
    b.modelTier = ModelTier::great;
    EXPECT_FALSE(test::await(client.improve(b))->cached);
    EXPECT_EQ(fixture.count("/api/improve"), 2);
}

TEST_F(ImprovementClientTest, NoSessionSendsNothing) {
    ImprovementClient signedOut(cache, tokenOf(std::nullopt));
    auto r = test::await(signedOut.improve(input(QStringLiteral("x"))));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(improvementError(r.error()), ImprovementError::notSignedIn());
    // Refine has its own entry point, so the session rule is checked there as well. The closing
    // check on all requests then covers both calls.
    auto refine = test::await(signedOut.refine({QStringLiteral("o"), {}, {}, {}, {}, ModelTier::fast}));
    ASSERT_FALSE(refine.has_value());
    EXPECT_EQ(improvementError(refine.error()), ImprovementError::notSignedIn());
    EXPECT_TRUE(fixture.requests().empty());
}

// Success is the range 200 to 299, tested at both ends and just outside them with 199 and 300.
// Every reply carries a complete, decodable body, so the status alone decides the outcome.
TEST_F(ImprovementClientTest, StatusesMapToServerErrorsWithoutMessage) {
    const struct {
        int status;
        bool ok;
    } cases[] = {{401, false}, {404, false}, {500, false}, {300, false}, {199, false}, {299, true}, {200, true}};
    int n = 0;
    for (const auto& c : cases) {
        fixture.scriptOnce("POST", "/api/improve",
                           FixtureService::json(c.status, FixtureService::cannedImprovement(QStringLiteral("p"))));
        // The counter gives each call its own text. With a shared text the stored answer from the
        // 299 case would serve the 200 case without a request.
        auto r = test::await(client.improve(input(QStringLiteral("status %1").arg(n++))));
        EXPECT_EQ(r.has_value(), c.ok) << c.status;
        if (!r) EXPECT_EQ(improvementError(r.error()), ImprovementError::server(c.status)) << c.status;
    }
}

TEST_F(ImprovementClientTest, UndecodableSuccessIsServerWithThatStatusAndOneErrorLine) {
    // A body without `confidence` cannot be decoded, so the call fails although the status is a
    // success. The error keeps the real status, 201 here, not a fixed 200.
    QJsonObject noConfidence = FixtureService::cannedImprovement(QStringLiteral("p"));
    noConfidence.remove(QStringLiteral("confidence"));
    fixture.scriptOnce("POST", "/api/improve", FixtureService::json(201, noConfidence));
    LogCapture logs;
    auto r = test::await(client.improve(input(QStringLiteral("x"))));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(improvementError(r.error()), ImprovementError::server(201));
    EXPECT_EQ(logs.count(Log::Level::Error, QStringLiteral("decode failed for /api/improve: ")), 1);
    // Nothing was stored: the next call goes to the service again.
    EXPECT_FALSE(test::await(client.improve(input(QStringLiteral("x"))))->cached);

    // A malformed `explanation` is treated more leniently than a missing required field: its
    // change entry has only a summary, so the explanation is dropped while the rest of the result
    // is kept.
    QJsonObject badExplanation = FixtureService::cannedImprovement(QStringLiteral("p"));
    badExplanation.insert(QStringLiteral("explanation"), QJsonObject{{QStringLiteral("changes"), QJsonArray{QJsonObject{{QStringLiteral("summary"), QStringLiteral("s")}}}}});
    fixture.scriptOnce("POST", "/api/improve", FixtureService::json(200, badExplanation));
    auto lenient = test::await(client.improve(input(QStringLiteral("y"))));
    ASSERT_TRUE(lenient.has_value());
    EXPECT_FALSE(lenient->result.explanation.has_value());
}

// The wait comes from the header if that parses, else from the body, else it stays empty. With 12
// in the body, a header of "30" gives 30 while "soon" or "-3" gives 12. Code and message are both
// required: without either one the reply is a plain `server(429)`, even when the header is valid.
TEST_F(ImprovementClientTest, RateLimitTable) {
    const std::string full = R"({"code":"daily_limit","message":"Slow down","retry_after_seconds":12})";
    const std::string noNumber = R"({"code":"daily_limit","message":"Slow down"})";
    const struct {
        std::string body;
        const char* header;  // nullptr: none
        std::optional<ImprovementError> expected;
    } cases[] = {
        {full, "30", ImprovementError::rateLimited("daily_limit", "Slow down", 30.0)},
        {full, "soon", ImprovementError::rateLimited("daily_limit", "Slow down", 12.0)},
        {full, "NaN", ImprovementError::rateLimited("daily_limit", "Slow down", 12.0)},
        {full, "-3", ImprovementError::rateLimited("daily_limit", "Slow down", 12.0)},
        {full, "0x10", ImprovementError::rateLimited("daily_limit", "Slow down", 12.0)},
        {noNumber, nullptr, ImprovementError::rateLimited("daily_limit", "Slow down", std::nullopt)},
        {noNumber, "2.5", ImprovementError::rateLimited("daily_limit", "Slow down", 2.5)},
        {"not json", "30", ImprovementError::server(429)},
        {R"({"message":"no code"})", "30", ImprovementError::server(429)},
        {R"({"code":"c"})", nullptr, ImprovementError::server(429)},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto reply = FixtureService::json(429, c.body);
        // A null header means that no Retry-After is sent at all, which differs from sending one
        // that cannot be parsed.
        if (c.header) reply.headers.emplace("Retry-After", c.header);
        fixture.scriptOnce("POST", "/api/improve", reply);
        auto r = test::await(client.improve(input(QStringLiteral("rate %1").arg(n++))));
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(improvementError(r.error()), *c.expected) << c.body << " / " << (c.header ? c.header : "-");
    }
}

// The two failures use different alternatives of the error type: running out of time is an
// `ImprovementError`, while a refused connection keeps its `TransportError` with the Qt network
// code.
TEST_F(ImprovementClientTest, StalledServerGivesTimeoutAndRefusedConnectionPassesThrough) {
    auto slow = FixtureService::json(200, FixtureService::cannedImprovement(QStringLiteral("p")));
    // The delay is far longer than the 0.3 seconds the client waits, so the timeout wins clearly
    // even on a slow machine.
    slow.delaySeconds = 5;
    fixture.scriptOnce("POST", "/api/improve", slow);
    ImprovementClient impatient(cache, tokenOf(QStringLiteral("tok")), 0.3);
    auto r = test::await(impatient.improve(input(QStringLiteral("slow"))));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(improvementError(r.error()), ImprovementError::timeout());

    // Borrowing the port of a short-lived service gives a number that was just in use. The inner
    // scope must end before the request goes out, because the connection is refused only once that
    // service has stopped listening.
    int closedPort = 0;
    {
        FixtureService gone;
        closedPort = gone.port();
    }
    qputenv("QUILLORY_SERVICE_URL", QByteArray("http://127.0.0.1:") + QByteArray::number(closedPort));
    auto refused = test::await(client.improve(input(QStringLiteral("refused"))));
    ASSERT_FALSE(refused.has_value());
    ASSERT_TRUE(std::holds_alternative<TransportError>(refused.error()));
    EXPECT_EQ(std::get<TransportError>(refused.error()).code, QNetworkReply::ConnectionRefusedError);
}

// A plain http address on a host that is not loopback yields -1, which cannot be mistaken for an
// HTTP status. The error is not a `TransportError`, as a failed attempt to reach the host would
// be.
TEST_F(ImprovementClientTest, UnacceptableBaseUrlIsServerMinusOne) {
    qputenv("QUILLORY_SERVICE_URL", "http://not-loopback.example");
    auto r = test::await(client.improve(input(QStringLiteral("x"))));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(improvementError(r.error()), ImprovementError::server(-1));
}

TEST_F(ImprovementClientTest, RefineIsSentEachTimeAndNeverCached) {
    ImprovementClient::RefineInput in{QStringLiteral("orig"), QStringLiteral("better"), QStringLiteral("shorter"), {}, {}, ModelTier::great};
    LogCapture logs;
    auto a = test::await(client.refine(in));
    auto b = test::await(client.refine(in));
    ASSERT_TRUE(a.has_value());
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(a->prompt, QStringLiteral("better (refined: shorter)"));
    EXPECT_EQ(fixture.count("/api/improve/refine"), 2);
    // "better (refined: shorter)" is 25 characters long. The line is expected twice because both
    // calls went to the service.
    EXPECT_EQ(logs.count(Log::Level::Info, QStringLiteral("refine: returned 25 chars")), 2);
    const auto body = fixture.requests("/api/improve/refine").front().json();
    EXPECT_EQ(body.value(QStringLiteral("answers")).toObject(), QJsonObject());
    EXPECT_EQ(body.value(QStringLiteral("model_tier")).toString(), QStringLiteral("great"));

    // A refine reply without a prompt follows the same rule as improve: a success status with an
    // undecodable body becomes a server error carrying that status.
    fixture.scriptOnce("POST", "/api/improve/refine", FixtureService::json(200, std::string(R"({"explanation":{}})")));
    auto bad = test::await(client.refine(in));
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(improvementError(bad.error()), ImprovementError::server(200));
}

TEST_F(ImprovementClientTest, CancellingAbortsTheRequestAndKeepsNoLateAnswer) {
    // The first answer is held until the test lets it go, so the cancelled
    // request can only end by being aborted. Shared: the fixture's thread reads them.
    auto held = std::make_shared<std::atomic<bool>>(true);
    // `calls` lets the handler tell the first request from later ones; `answered` counts the
    // handlers that have got past their wait.
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto answered = std::make_shared<std::atomic<int>>(0);
    fixture.handle("POST", "/api/improve", [held, calls, answered](const FixtureService::Request&) {
        const bool first = calls->fetch_add(1) == 0;
        // Only the first request waits. The bound of 6000 rounds of 5 ms, about 30 seconds, keeps
        // the fixture's thread from hanging forever if an assertion ends the test before `held` is
        // cleared.
        for (int i = 0; first && *held && i < 6000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ++*answered;
        return FixtureService::json(200, FixtureService::cannedImprovement(QStringLiteral("late")));
    });
    auto in = input(QStringLiteral("late"));
    // The copy acts on the same request as the token inside `in`: cancelling it ends the call that
    // was started with `in`.
    const CancelToken cancel = in.cancel;
    std::optional<std::expected<ImprovementClient::ImproveOutput, ImprovementClient::Failure>> result;
    // The coroutine reaches `result`, `in` and `client` through the lambda's captures, so the
    // lambda has to stay alive until the task is done. A temporary lambda called in place would
    // leave it with dangling references.
    auto run = [&]() -> QCoro::Task<> { result = co_await client.improve(in); };
    auto task = run();
    // Cancelling waits until the service has seen the request, so the test covers aborting one in
    // flight and not one that never started.
    ASSERT_TRUE(test::waitUntil([&] { return fixture.count("/api/improve") == 1; }));
    cancel.cancel();
    // The answer is still held: the aborted request ends without it.
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    // The handler raises this count only after its wait, so zero proves that the call ended while
    // the answer was still held back.
    EXPECT_EQ(answered->load(), 0);
    ASSERT_FALSE(result->has_value());
    ASSERT_TRUE(std::holds_alternative<TransportError>(result->error()));
    EXPECT_TRUE(std::get<TransportError>(result->error()).isCancelled());

    // Nothing was cached, also once the late answer went out: the same text is fetched again.
    *held = false;
    // Fetching again before the held handler had moved on would not show that a late answer stays
    // out of the cache.
    ASSERT_TRUE(test::waitUntil([&] { return answered->load() == 1; }));
    auto again = test::await(client.improve(input(QStringLiteral("late"))));
    ASSERT_TRUE(again.has_value());
    EXPECT_FALSE(again->cached);
    EXPECT_EQ(fixture.count("/api/improve"), 2);
}

TEST_F(ImprovementClientTest, RedirectElsewhereIsAServerErrorAndTheOtherHostSeesNothing) {
    FixtureService elsewhere;
    // A 307 asks for the same method and body to be repeated at the new address, so following it
    // would hand the prompt to the other host. The client reports the redirect itself as the
    // error.
    fixture.scriptOnce("POST", "/api/improve", FixtureService::redirect(307, elsewhere.baseUrl().toStdString() + "/api/improve"));
    auto r = test::await(client.improve(input(QStringLiteral("captured words"))));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(improvementError(r.error()), ImprovementError::server(307));
    EXPECT_TRUE(elsewhere.requests().empty());
    // Nothing was cached: the next call asks the service again.
    auto again = test::await(client.improve(input(QStringLiteral("captured words"))));
    ASSERT_TRUE(again.has_value());
    EXPECT_FALSE(again->cached);
}

TEST_F(ImprovementClientTest, AnswerThatDidNotFinishIsANetworkFailureAndNotCached) {
    // Both replies announce status 200, so the status alone must not count as success when the
    // body does not arrive whole. The result is a transport failure, not `server(200)`.
    for (auto ending : {FixtureService::Reply::Ending::CutOff, FixtureService::Reply::Ending::Reset}) {
        auto reply = FixtureService::json(200, FixtureService::cannedImprovement(QStringLiteral("cut")));
        reply.ending = ending;
        fixture.scriptOnce("POST", "/api/improve", reply);
        auto r = test::await(client.improve(input(QStringLiteral("cut"))));
        ASSERT_FALSE(r.has_value()) << int(ending);
        EXPECT_TRUE(std::holds_alternative<TransportError>(r.error()))
            << int(ending);
    }
    auto whole = test::await(client.improve(input(QStringLiteral("cut"))));
    ASSERT_TRUE(whole.has_value());
    EXPECT_FALSE(whole->cached);
    // Two broken answers and one whole one make three. A silent resend after a broken answer would
    // raise the count, and a cached fragment would lower it.
    EXPECT_EQ(fixture.count("/api/improve"), 3);
}
