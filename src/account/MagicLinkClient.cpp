/*
 * Posts an e-mail address to the service as compact JSON and sorts the outcome into success or a
 * MagicLinkError.
 */
#include "account/MagicLinkClient.h"

#include <QJsonObject>

#include "account/SignInRequest.h"
#include "core/Json.h"

namespace corvane::MagicLinkClient {

using namespace Qt::StringLiterals;

QByteArray requestBody(const QString& email) {
    QJsonObject body;
    body.insert(u"email"_s, email);
    body.insert(u"from"_s, u"app"_s);
    return json::compact(body);
}

QCoro::Task<std::expected<void, MagicLinkError>> sendCode(QString email) {
    auto sending = SignInRequest::post(u"/api/auth/magic-link"_s, requestBody(email));
    const auto sent = co_await std::move(sending);
    // A failure reported by the result itself returns before the status is judged, so the server
    // error below is made only from a response that was not a success.
    if (auto failed = sent.failure<MagicLinkError>()) co_return std::unexpected(*failed);
    const auto& response = sent.response;
    if (response.isSuccess()) {
        SignInRequest::log().info(u"magic-link sent"_s);
        co_return std::expected<void, MagicLinkError>{};
    }
    sent.logRefusal("magic-link");
    co_return std::unexpected(MagicLinkError::server(response.status, SignInRequest::bodyText(response.body)));
}

}  // namespace corvane::MagicLinkClient
