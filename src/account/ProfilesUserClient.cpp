/*
 * Fetches and updates the profile row over HTTP. Reading and updating build their request from the
 * same base and pass it to one private coroutine, which authorises it, sends it, checks the status
 * and decodes the row inside the answer. The first step that fails ends the chain, and its error
 * reaches the caller as the matching alternative of Error.
 */
#include "account/ProfilesUserClient.h"

#include <QUrl>

#include "core/BuildConfig.h"

namespace corvane::ProfilesUserClient {

using namespace Qt::StringLiterals;

namespace {

HttpRequest profileRequest(const QByteArray& method) {
    HttpRequest request;
    request.url = QUrl(BuildConfig::serviceBaseUrl() + u"/api/profiles_user"_s);
    request.method = method;
    request.timeoutSeconds = 60.0;
    return request;
}

// Sends an authorised request and decodes the row of its answer.
QCoro::Task<Result<Row>> send(HttpRequest request) {
    // The request lives in this coroutine's frame, so the reference authorizeRequest() takes stays
    // good while it waits for a token; it may be moved away only after that. The task is a named
    // local because g++ 12 destroys temporaries inside a co_await twice.
    auto authorizing = authorizeRequest(request);
    const auto authorized = co_await std::move(authorizing);
    if (!authorized) co_return std::unexpected(Error(authorized.error()));
    auto sending = HttpSession::shared().send(std::move(request));
    const auto answer = co_await std::move(sending);
    if (!answer) co_return std::unexpected(Error(answer.error()));
    // Checked before the body is parsed, so a 404 with an HTML page is reported as server(404) and
    // not as a decoding error.
    if (!answer->isSuccess()) co_return std::unexpected(Error(NetworkError::server(answer->status)));
    const auto envelope = json::parseObject(answer->body);
    if (!envelope) co_return std::unexpected(Error(envelope.error()));
    const auto rowObj = json::requireObject(*envelope, "profiles_user"_L1);
    if (!rowObj) co_return std::unexpected(Error(rowObj.error()));
    auto row = Row::fromJson(*rowObj);
    if (!row) co_return std::unexpected(Error(row.error()));
    co_return *row;
}

}  // namespace

json::Decoded<Row> Row::fromJson(const QJsonObject& obj) {
    const auto userId = json::requireString(obj, "user_id"_L1);
    if (!userId) return std::unexpected(userId.error());
    const auto displayName = json::optionalString(obj, "display_name"_L1);
    if (!displayName) return std::unexpected(displayName.error());
    const auto history = json::requireBool(obj, "history_enabled"_L1);
    if (!history) return std::unexpected(history.error());
    const auto model = json::requireString(obj, "default_model"_L1);
    if (!model) return std::unexpected(model.error());
    const auto style = json::optionalString(obj, "preferred_output_style"_L1);
    if (!style) return std::unexpected(style.error());
    Row row;
    row.userId = *userId;
    row.displayName = *displayName;
    row.historyEnabled = *history;
    row.defaultModel = *model;
    // The outer layer of `style` says the field decoded, the inner one whether a value was there.
    // A missing or null style skips this block and leaves the row without one.
    if (*style) {
        row.preferredOutputStyle = OutputStyle::fromRawValue(**style);
        if (!row.preferredOutputStyle)
            return std::unexpected(json::DecodeError{u"Cannot initialize OutputStyle from invalid String value %1"_s.arg(**style)});
    }
    return row;
}

std::optional<QString> Error::localizedDescription() const {
    // A request that got no answer offers no text of its own: the caller's
    // fallback says what failed.
    if (const auto* e = std::get_if<NetworkError>(&value_)) return e->description();
    return std::nullopt;
}

// Has a text for each alternative. The last line may use std::get because only DecodeError remains
// once the other two are ruled out.
QString Error::debugDescription() const {
    if (const auto* e = std::get_if<NetworkError>(&value_)) return e->description();
    if (const auto* e = std::get_if<TransportError>(&value_)) return e->description();
    return std::get<json::DecodeError>(value_).description;
}

QByteArray patchBody(std::optional<bool> historyEnabled, const std::optional<QString>& displayName,
                     std::optional<OutputStyle> outputStyle, const std::optional<QString>& modelId) {
    QJsonObject body;
    // Tests whether a value was given, not the value itself: passing only false yields
    // {"history_enabled":false}, and the other keys stay out of the body.
    if (historyEnabled) body.insert(u"history_enabled"_s, *historyEnabled);
    if (displayName) body.insert(u"display_name"_s, *displayName);
    if (outputStyle) body.insert(u"preferred_output_style"_s, outputStyle->rawValue());
    if (modelId) body.insert(u"default_model"_s, *modelId);
    return json::compact(body);
}

QCoro::Task<Result<Row>> fetch() {
    auto sending = send(profileRequest("GET"));
    co_return co_await std::move(sending);
}

// The arguments are taken by value so that the coroutine frame owns them, whatever becomes of the
// caller's own.
QCoro::Task<Result<Row>> patch(std::optional<bool> historyEnabled, std::optional<QString> displayName,
                               std::optional<OutputStyle> outputStyle, std::optional<QString> modelId) {
    HttpRequest request = profileRequest("PATCH");
    request.setHeader("Content-Type", "application/json");
    request.body = patchBody(historyEnabled, displayName, outputStyle, modelId);
    auto sending = send(std::move(request));
    co_return co_await std::move(sending);
}

}  // namespace corvane::ProfilesUserClient
