/*
 * Sends the auth requests to the backend, decodes the JSON answers and keeps the live session in
 * step with them. An operation builds its request, sends it and waits; a missing answer becomes a
 * transport error, a refused one goes through apiError, and an unreadable one becomes
 * invalidResponse. setSession is built from refreshSession and fetchUser, and currentUser from
 * fetchUser alone. Since the client may be destroyed or its session replaced during a wait, the
 * liveness flag and the epoch are copied beforehand and compared before session_ is written.
 */
#include "account/AuthBackendClient.h"

#include <QJsonObject>
#include <QUrl>

#include "core/Json.h"
#include "core/Scheduler.h"

namespace corvane {

using namespace Qt::StringLiterals;

namespace {

constexpr double requestTimeout = 30.0;

json::Decoded<AuthBackendClient::User> decodeUser(const QJsonObject& obj) {
    const auto id = json::requireString(obj, "id"_L1);
    if (!id) return std::unexpected(id.error());
    const auto email = json::optionalString(obj, "email"_L1);
    if (!email) return std::unexpected(email.error());
    AuthBackendClient::User user;
    user.id = *id;
    // An empty address counts as none, so "email": "" leaves user.email unset.
    if (*email && !(*email)->isEmpty()) user.email = *email;
    return user;
}

// Both tokens are required, and a session that decodes successfully has expiresAt set.
json::Decoded<AuthBackendClient::Session> decodeSession(const QByteArray& body, double now) {
    const auto obj = json::parseObject(body);
    if (!obj) return std::unexpected(obj.error());
    const auto access = json::requireString(*obj, "access_token"_L1);
    if (!access) return std::unexpected(access.error());
    const auto refresh = json::requireString(*obj, "refresh_token"_L1);
    if (!refresh) return std::unexpected(refresh.error());
    const auto expiresAt = json::optionalNumber(*obj, "expires_at"_L1);
    if (!expiresAt) return std::unexpected(expiresAt.error());
    const auto expiresIn = json::optionalNumber(*obj, "expires_in"_L1);
    if (!expiresIn) return std::unexpected(expiresIn.error());
    AuthBackendClient::Session session;
    session.accessToken = *access;
    session.refreshToken = *refresh;
    // The absolute time wins over the relative one. With now = 1000 and only expires_in = 3600,
    // the session expires at 4600; with neither field decoding fails.
    if (*expiresAt)
        session.expiresAt = **expiresAt;
    else if (*expiresIn)
        session.expiresAt = now + **expiresIn;
    else
        return std::unexpected(json::DecodeError{u"No value associated with key \"expires_at\"."_s});
    // A missing or null user is accepted and left for the caller to look up, but a user that is
    // present and malformed fails the whole session.
    if (obj->contains("user"_L1) && !obj->value("user"_L1).isNull()) {
        const auto userObj = json::requireObject(*obj, "user"_L1);
        if (!userObj) return std::unexpected(userObj.error());
        const auto user = decodeUser(*userObj);
        if (!user) return std::unexpected(user.error());
        session.user = *user;
    }
    return session;
}

}  // namespace

AuthBackendClient::AuthBackendClient(Config config) : config_(std::move(config)) {}

// The path is joined to the base URL as plain text, so it must begin with a slash and may carry
// its own query.
HttpRequest AuthBackendClient::request(const QByteArray& method, const QString& path) const {
    HttpRequest req;
    req.url = QUrl(config_.baseUrl + path);
    req.method = method;
    req.timeoutSeconds = requestTimeout;
    req.setHeader("apikey", config_.publishableKey.toUtf8());
    return req;
}

// Reads the claim without checking the token's signature. A token without exactly three
// dot-separated parts, such as "a.b", gives nothing, as does a payload that cannot be decoded.
std::optional<double> AuthBackendClient::tokenExpiry(const QString& accessToken) {
    const auto parts = accessToken.split(u'.');
    if (parts.size() != 3) return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(parts[1].toLatin1(),
                                                        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    const auto payload = json::parseObject(*decoded);
    if (!payload) return std::nullopt;
    const auto exp = json::optionalNumber(*payload, "exp"_L1);
    if (!exp) return std::nullopt;
    return *exp;
}

// A true result has lasting effects: AuthClient::refreshAccessToken erases the stored credentials
// on it. A known code is enough at any status, while message text counts only with 400, 401 or
// 403, so a 500 that mentions "already used" remains an ordinary API error.
bool AuthBackendClient::meansSessionMissing(int status, const QString& errorCode, const QString& message) {
    static const QStringList codes{u"refresh_token_not_found"_s, u"refresh_token_already_used"_s, u"session_not_found"_s};
    if (codes.contains(errorCode)) return true;
    if (status == 400 || status == 401 || status == 403) {
        if (message.contains("Refresh Token Not Found"_L1, Qt::CaseInsensitive)) return true;
        if (message.contains("Already Used"_L1, Qt::CaseInsensitive)) return true;
        if (message.contains("Session not found"_L1, Qt::CaseInsensitive)) return true;
    }
    return false;
}

AuthBackendError AuthBackendClient::apiError(const HttpResponse& response) {
    if (response.status < 0) return AuthBackendError::invalidResponse();
    QString code;
    QString message;
    // A body that is not a JSON object leaves code and message empty, and the status alone then
    // describes the failure. The first non-empty message field wins.
    if (const auto obj = json::parseObject(response.body)) {
        code = obj->value("error_code"_L1).toString();
        for (const auto key : {"msg"_L1, "error_description"_L1, "message"_L1}) {
            message = obj->value(key).toString();
            if (!message.isEmpty()) break;
        }
        // "error" is only a fallback for the code. A 400 with error "invalid_grant" and
        // error_description "Already Used" gets that code, yet still becomes sessionMissing
        // through its message.
        if (code.isEmpty()) code = obj->value("error"_L1).toString();
    }
    if (meansSessionMissing(response.status, code, message)) return AuthBackendError::sessionMissing();
    return AuthBackendError::api(response.status, code, message);
}

QCoro::Task<AuthBackendClient::Result<AuthBackendClient::Session>> AuthBackendClient::refreshSession(QString refreshToken) {
    // The epoch is read but not bumped, so setSession can call this and still find its own epoch
    // current afterwards.
    const quint64 epoch = epoch_;
    const auto alive = alive_.flag;
    HttpRequest req = request("POST", u"/auth/v1/token?grant_type=refresh_token"_s);
    QJsonObject body;
    body.insert(u"refresh_token"_s, refreshToken);
    req.setJsonBody(json::compact(body));
    auto sending = HttpSession::shared().send(std::move(req));
    const auto answer = co_await std::move(sending);
    if (!answer) co_return std::unexpected(AuthBackendError::transport(answer.error()));
    if (!answer->isSuccess()) co_return std::unexpected(apiError(*answer));
    auto session = decodeSession(answer->body, Scheduler::current().wallTime());
    if (!session) co_return std::unexpected(AuthBackendError::invalidResponse());
    // The flag is shared, so it can be read after the client is gone; members cannot. The caller
    // gets the new tokens even when they are not stored here.
    if (!*alive) co_return *session;
    if (!session->user && session_ && epoch == epoch_) session->user = session_->user;
    if (epoch == epoch_) session_ = *session;
    co_return *session;
}

// Takes the token as an argument so that one can be confirmed before it becomes the live session.
// No member is touched after the wait, so no liveness check is needed.
QCoro::Task<AuthBackendClient::Result<AuthBackendClient::User>> AuthBackendClient::fetchUser(QString accessToken) {
    HttpRequest req = request("GET", u"/auth/v1/user"_s);
    req.setHeader("Authorization", "Bearer " + accessToken.toUtf8());
    auto sending = HttpSession::shared().send(std::move(req));
    const auto answer = co_await std::move(sending);
    if (!answer) co_return std::unexpected(AuthBackendError::transport(answer.error()));
    if (!answer->isSuccess()) co_return std::unexpected(apiError(*answer));
    const auto obj = json::parseObject(answer->body);
    if (!obj) co_return std::unexpected(AuthBackendError::invalidResponse());
    const auto user = decodeUser(*obj);
    if (!user) co_return std::unexpected(AuthBackendError::invalidResponse());
    co_return *user;
}

QCoro::Task<AuthBackendClient::Result<AuthBackendClient::Session>> AuthBackendClient::setSession(QString accessToken,
                                                                                                 QString refreshToken) {
    // Bumping first makes answers still under way for the earlier session stale.
    const quint64 epoch = ++epoch_;
    const auto alive = alive_.flag;
    const auto expiry = tokenExpiry(accessToken);
    // An expiry equal to the current time already counts as expired. A token without a readable
    // expiry skips the refresh and is left to the backend to judge.
    if (expiry && *expiry <= Scheduler::current().wallTime()) {
        auto refreshing = refreshSession(refreshToken);
        auto refreshed = co_await std::move(refreshing);
        if (!refreshed) co_return std::unexpected(refreshed.error());
        if (!refreshed->user) {
            // fetchUser reads the configuration, so it must not be called on a destroyed client.
            if (!*alive) co_return std::unexpected(AuthBackendError::sessionMissing());
            auto lookup = fetchUser(refreshed->accessToken);
            auto user = co_await std::move(lookup);
            if (!user) co_return std::unexpected(user.error());
            refreshed->user = *user;
            // refreshSession stored this session without a user; it is stored again now that the
            // user is known.
            if (*alive && epoch == epoch_) session_ = *refreshed;
        }
        co_return *refreshed;
    }
    auto lookup = fetchUser(accessToken);
    auto user = co_await std::move(lookup);
    if (!user) co_return std::unexpected(user.error());
    Session session{accessToken, refreshToken, expiry, *user};
    if (*alive && epoch == epoch_) session_ = session;
    co_return session;
}

QCoro::Task<AuthBackendClient::Result<AuthBackendClient::User>> AuthBackendClient::currentUser() {
    if (!session_) co_return std::unexpected(AuthBackendError::sessionMissing());
    const quint64 epoch = epoch_;
    const auto alive = alive_.flag;
    auto lookup = fetchUser(session_->accessToken);
    auto user = co_await std::move(lookup);
    // Only the user is replaced: a refresh during the wait does not change the epoch, and its new
    // tokens must survive.
    if (user && *alive && epoch == epoch_ && session_) session_->user = *user;
    co_return user;
}

QCoro::Task<AuthBackendClient::Result<void>> AuthBackendClient::signOut(std::optional<QString> fallbackAccessToken) {
    // The token is copied before the session is dropped, since the request below still needs it.
    // With no token at all, signing out succeeds without a request.
    const std::optional<QString> token = session_ ? std::optional<QString>(session_->accessToken) : fallbackAccessToken;
    ++epoch_;
    session_.reset();
    if (!token) co_return Result<void>{};
    HttpRequest req = request("POST", u"/auth/v1/logout?scope=global"_s);
    req.setHeader("Authorization", "Bearer " + token->toUtf8());
    req.body = QByteArray();  // an empty body still states its length
    auto sending = HttpSession::shared().send(std::move(req));
    const auto answer = co_await std::move(sending);
    if (!answer) co_return std::unexpected(AuthBackendError::transport(answer.error()));
    // A session that is already gone is what signing out wants.
    if (answer->isSuccess() || answer->status == 401 || answer->status == 403 || answer->status == 404) co_return Result<void>{};
    co_return std::unexpected(apiError(*answer));
}

void AuthBackendClient::adoptSession(std::optional<Session> session) {
    // Answers to requests started before this call can then no longer overwrite the adopted
    // session.
    ++epoch_;
    session_ = std::move(session);
}

}  // namespace corvane
