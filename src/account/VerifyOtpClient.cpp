/*
 * Trades an e-mail address and code for tokens, ending in either a Response or a VerifyOtpError.
 * verify() posts the body from requestBody() through SignInRequest and gives a successful answer
 * to Response::fromJson(). A failed request is ruled out first, then success, and only then does
 * the status choose the error.
 */
#include "account/VerifyOtpClient.h"

#include "account/SignInRequest.h"

namespace corvane::VerifyOtpClient {

using namespace Qt::StringLiterals;

json::Decoded<Response> Response::fromJson(const QByteArray& bytes) {
    const auto obj = json::parseObject(bytes);
    if (!obj) return std::unexpected(obj.error());
    const auto access = json::requireString(*obj, "access_token"_L1);
    if (!access) return std::unexpected(access.error());
    const auto refresh = json::requireString(*obj, "refresh_token"_L1);
    if (!refresh) return std::unexpected(refresh.error());
    const auto expires = json::optionalNumber(*obj, "expires_at"_L1);
    if (!expires) return std::unexpected(expires.error());
    Response response;
    response.accessToken = *access;
    response.refreshToken = *refresh;
    response.expiresAt = *expires;
    const auto userValue = obj->value("user"_L1);
    // A missing key reads as undefined and an explicit null as null; both leave user unset. Any
    // other non-object, such as "user": 5, fails the whole decode although both tokens were read.
    if (!userValue.isUndefined() && !userValue.isNull()) {
        if (!userValue.isObject()) return std::unexpected(json::DecodeError{u"Expected an object value for key \"user\"."_s});
        const QJsonObject userObj = userValue.toObject();
        const auto id = json::optionalString(userObj, "id"_L1);
        if (!id) return std::unexpected(id.error());
        const auto email = json::optionalString(userObj, "email"_L1);
        if (!email) return std::unexpected(email.error());
        // An empty object still sets user, with id and email both unset, so callers must check the
        // inner optionals too.
        response.user = Response::User{*id, *email};
    }
    return response;
}

QByteArray requestBody(const QString& email, const QString& code) {
    QJsonObject body;
    body.insert(u"email"_s, email);
    body.insert(u"token"_s, code);
    return json::compact(body);
}

// The strings are taken by value so that the coroutine owns them while it is suspended.
QCoro::Task<std::expected<Response, VerifyOtpError>> verify(QString email, QString code) {
    auto sending = SignInRequest::post(u"/api/auth/verify-otp"_s, requestBody(email, code));
    const auto sent = co_await std::move(sending);
    if (auto failed = sent.failure<VerifyOtpError>()) co_return std::unexpected(*failed);
    const auto& answer = sent.response;
    if (answer.isSuccess()) {
        auto response = Response::fromJson(answer.body);
        if (!response) co_return std::unexpected(VerifyOtpError::decoding(response.error()));
        co_return *response;
    }
    sent.logRefusal("verify-otp");
    // Only 401 means a wrong code here; a 429, for instance, becomes a server error that keeps its
    // status and body text.
    if (answer.status == 401) co_return std::unexpected(VerifyOtpError::invalidCode());
    co_return std::unexpected(VerifyOtpError::server(answer.status, SignInRequest::bodyText(answer.body)));
}

}  // namespace corvane::VerifyOtpClient
