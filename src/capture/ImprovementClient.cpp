/*
 * Turns captured text into an improved prompt through two POST endpoints. improve builds a cache
 * key first and returns a stored answer if there is one; on a miss it builds the body, sends it
 * through post, decodes the answer and queues it for the cache. refine takes the same road without
 * the cache. post is where a token is fetched and where HTTP and transport outcomes become a
 * Failure, which both callers hand on unchanged. Cancellation is tested again after waits, so a
 * cancelled call ends as cancelled even if an answer came in.
 */
#include "capture/ImprovementClient.h"

#include <QJsonArray>
#include <QUrl>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "core/BuildConfig.h"
#include "core/Json.h"
#include "core/TextClusters.h"

namespace corvane {

using namespace Qt::StringLiterals;

namespace {

// An empty string is left out just like an absent one, so the body never carries a blank optional
// field.
void insertIfGiven(QJsonObject& obj, const QString& key, const std::optional<QString>& value) {
    if (value && !value->isEmpty()) obj.insert(key, *value);
}

QJsonArray attachmentsJson(const AttachmentList& list) {
    QJsonArray arr;
    for (const auto& a : list) arr.append(a.toJson());
    return arr;
}

// Cancellation noticed between two waits is reported as a transport error, so the caller maps it
// together with the other transport failures.
TransportError cancelled() {
    return TransportError{TransportError::Kind::Cancelled, QNetworkReply::OperationCanceledError, QStringLiteral("cancelled")};
}

}  // namespace

ImprovementClient& ImprovementClient::shared() {
    // Never deleted, so no destructor of it runs while other statics are torn down at exit.
    static auto* client = new ImprovementClient(ImprovementCache::shared());
    return *client;
}

// The cache is held by reference and must outlive the client.
ImprovementClient::ImprovementClient(ImprovementCache& cache, AccessTokenProvider tokens, double timeout)
    : cache_(cache), tokens_(std::move(tokens)), timeout_(timeout) {}

QCoro::Task<std::optional<QString>> ImprovementClient::token() {
    if (tokens_) co_return co_await tokens_();
    co_return co_await validAccessToken();
}

// The three source fields are sent but are not given to the cache key, so two calls that differ
// only in window title share one cached answer.
QJsonObject ImprovementClient::improveBody(const ImproveInput& input, ModelTier tier) {
    QJsonObject body;
    body.insert(u"prompt"_s, input.text);
    if (!input.attachments.isEmpty()) body.insert(u"attachments"_s, attachmentsJson(input.attachments));
    insertIfGiven(body, u"source_bundle_id"_s, input.sourceBundleId);
    insertIfGiven(body, u"source_url"_s, input.sourceURL);
    insertIfGiven(body, u"source_window_title"_s, input.windowTitle);
    insertIfGiven(body, u"transform_instruction"_s, input.transformInstruction);
    insertIfGiven(body, u"custom_instructions"_s, input.customInstructions);
    body.insert(u"model_tier"_s, tier.rawValue());
    return body;
}

QJsonObject ImprovementClient::refineBody(const RefineInput& input, ModelTier tier) {
    QJsonObject body;
    body.insert(u"original"_s, input.original);
    QJsonObject answers;
    // QHash iterates in no fixed order, but QJsonObject keeps its keys sorted, so equal answers
    // give equal bodies. With no answers the field is still sent, as an empty object.
    for (auto it = input.answers.cbegin(); it != input.answers.cend(); ++it) answers.insert(it.key(), it.value());
    body.insert(u"answers"_s, answers);
    body.insert(u"model_tier"_s, tier.rawValue());
    insertIfGiven(body, u"improved"_s, input.improved);
    insertIfGiven(body, u"instructions"_s, input.instructions);
    if (!input.attachments.isEmpty()) body.insert(u"attachments"_s, attachmentsJson(input.attachments));
    return body;
}

// "120" gives 120 and "1.5" gives 1.5, while "-1", "5 " and an HTTP date give nothing.
std::optional<double> ImprovementClient::parseRetryAfter(const QByteArray& header) {
    if (header.isEmpty()) return std::nullopt;
    const char first = header.front();
    // strtod would skip leading white space by itself, so it has to be refused before the
    // conversion.
    if (first == ' ' || first == '\t' || first == '\n' || first == '\v' || first == '\f' || first == '\r' || first == '\0')
        return std::nullopt;
    // Hex floats ("0x1p3") convert under strtod but are not a number of seconds.
    if (header.contains('x') || header.contains('X')) return std::nullopt;
    // Made once and kept for the process. Without it, a locale with a decimal comma would stop
    // reading "1.5" after the 1.
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    const QByteArray text = header;  // NUL-terminated copy
    char* end = nullptr;
    const double value = strtod_l(text.constData(), &end, cLocale);
    // Also covers text with no number at all: strtod then leaves end at the start, which differs
    // from the end of a non-empty text.
    if (end != text.constData() + text.size()) return std::nullopt;
    // strtod accepts "inf" and "nan", and turns an overflow such as "1e999" into infinity.
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

// The parameters are taken by value because the coroutine's frame has to own them while it is
// suspended.
QCoro::Task<std::expected<HttpResponse, ImprovementClient::Failure>> ImprovementClient::post(QString path, QJsonObject body, CancelToken cancel) {
    const auto accessToken = co_await token();
    // Tested before the token, so a call cancelled during the token fetch is not reported as
    // signed out.
    if (cancel.isCancelled()) co_return std::unexpected(Failure{cancelled()});
    if (!accessToken) co_return std::unexpected(Failure{ImprovementError::notSignedIn()});

    const QString base = BuildConfig::serviceBaseUrl();
    const QUrl url(base + path, QUrl::StrictMode);
    // The base is tested separately because a path alone still parses as a valid relative URL.
    // Status -1 says that no HTTP status was received.
    if (base.isEmpty() || !url.isValid()) co_return std::unexpected(Failure{ImprovementError::server(-1)});

    HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.setHeader("Authorization", QByteArray("Bearer ") + accessToken->toUtf8());
    request.setJsonBody(json::compact(body));
    request.timeoutSeconds = timeout_;
    request.cancel = cancel;

    const auto sent = co_await HttpSession::shared().send(request);
    // Comes before the look at the outcome, so cancellation wins over both an answer and a
    // transport error.
    if (cancel.isCancelled()) co_return std::unexpected(Failure{cancelled()});
    if (!sent) {
        // A timeout is the one transport error that gets its own ImprovementError; the others go
        // through as they are.
        if (sent.error().isTimeout()) co_return std::unexpected(Failure{ImprovementError::timeout()});
        co_return std::unexpected(Failure{sent.error()});
    }
    const HttpResponse& response = *sent;
    if (response.status < 0) co_return std::unexpected(Failure{ImprovementError::server(-1)});
    if (response.isSuccess()) co_return response;

    if (response.status == 429) {
        // A readable refusal body has a code and a message.
        std::optional<QString> code, message;
        std::optional<double> bodyRetry;
        bool readable = false;
        if (auto obj = json::parseObject(response.body)) {
            auto c = json::requireString(*obj, "code"_L1);
            auto m = json::requireString(*obj, "message"_L1);
            auto r = json::optionalNumber(*obj, "retry_after_seconds"_L1);
            // One failed read out of the three makes the whole body unreadable, including a retry
            // delay that could not be read.
            if (c && m && r) {
                readable = true;
                code = *c;
                message = *m;
                bodyRetry = *r;
            }
        }
        // The header wins over the body when it parses: body 30 with header "60" gives 60, body 30
        // with header "soon" stays 30.
        std::optional<double> retryAfter = bodyRetry;
        if (const auto header = response.header("Retry-After")) {
            if (const auto fromHeader = parseRetryAfter(*header)) retryAfter = fromHeader;
        }
        if (readable) co_return std::unexpected(Failure{ImprovementError::rateLimited(*code, *message, retryAfter)});
        // Without a readable body the refusal is a plain server error, and a delay from the header
        // is dropped with it.
        co_return std::unexpected(Failure{ImprovementError::server(429)});
    }
    co_return std::unexpected(Failure{ImprovementError::server(response.status)});
}

QCoro::Task<std::expected<ImprovementClient::ImproveOutput, ImprovementClient::Failure>> ImprovementClient::improve(ImproveInput input) {
    // Settled once, so the cache key and the request body name the same tier even if the saved
    // setting changes during a wait.
    const ModelTier tier = input.modelTier.value_or(ModelTier::load());
    const QString key = ImprovementCache::keyText(input.text, input.attachments, input.transformInstruction,
                                                  input.customInstructions, tier);
    auto hit = co_await cache_.get(key);
    if (input.cancel.isCancelled()) co_return std::unexpected(Failure{cancelled()});
    // A miss and a failed cache read look the same here, and both go on to the network.
    if (hit) {
        log_.debug(u"improve: cache hit"_s);
        co_return ImproveOutput{*hit, true};
    }

    const QString path = u"/api/improve"_s;
    const QJsonObject body = improveBody(input, tier);
    auto answer = co_await post(path, body, input.cancel);
    if (!answer) co_return std::unexpected(answer.error());

    auto result = ImprovementResult::fromJsonBytes(answer->body);
    if (!result) {
        log_.error(u"decode failed for %1: %2"_s.arg(path, result.error().description));
        // The status is that of a successful response, so an undecodable answer can show up as
        // server(200).
        co_return std::unexpected(Failure{ImprovementError::server(answer->status)});
    }
    // A late answer of a cancelled request is not kept either.
    if (input.cancel.isCancelled()) co_return std::unexpected(Failure{cancelled()});
    // The store is queued on the cache's serial worker before the answer is
    // returned, so a lookup made afterwards sees it; nobody waits for the write.
    cache_.store(*result, key);
    log_.info(u"improve: fresh fetch intent=%1 refinable=%2"_s.arg(result->intent).arg(result->refinementAvailable ? 1 : 0));
    co_return ImproveOutput{*result, false};
}

QCoro::Task<std::expected<ImprovementClient::RefineOutput, ImprovementClient::Failure>> ImprovementClient::refine(RefineInput input) {
    const ModelTier tier = input.modelTier.value_or(ModelTier::load());
    const QString path = u"/api/improve/refine"_s;
    const QJsonObject body = refineBody(input, tier);
    auto answer = co_await post(path, body, input.cancel);
    if (!answer) co_return std::unexpected(answer.error());

    // A lambda lets each step return its decode error early. Only the prompt is required; a
    // malformed explanation is dropped and the prompt is kept.
    auto decoded = [&]() -> json::Decoded<RefineOutput> {
        auto obj = json::parseObject(answer->body);
        if (!obj) return std::unexpected(obj.error());
        auto prompt = json::requireString(*obj, "improved_prompt"_L1);
        if (!prompt) return std::unexpected(prompt.error());
        return RefineOutput{*prompt, Explanation::lenient(*obj)};
    }();
    if (!decoded) {
        log_.error(u"decode failed for %1: %2"_s.arg(path, decoded.error().description));
        co_return std::unexpected(Failure{ImprovementError::server(answer->status)});
    }
    // Only the length is logged, not the prompt's text.
    log_.info(u"refine: returned %1 chars"_s.arg(TextClusters::count(decoded->prompt)));
    co_return *decoded;
}

}  // namespace corvane
