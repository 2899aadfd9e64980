// The hosted auth backend's REST API and the service's two sign-in routes,
// with tokens minted here: access tokens are unsigned JWTs carrying the user
// ("sub", "email") and the expiry ("exp"); refresh tokens name their user too.
#include <QDateTime>
#include <QJsonDocument>
#include <QUuid>

#include <atomic>

#include "routes/FixtureRoutes.h"

namespace corvane::test::routes {

using namespace Qt::StringLiterals;

namespace {

// Shared by both mint functions. Two tokens minted for one user in the same second would otherwise
// be identical; atomic, so calls from several threads still get different numbers.
std::atomic<int> tokenCounter{0};

// The encoded text never contains a dot, which lets accessTokenClaims split a token at its dots.
QByteArray base64Url(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Undoes base64Url for one token part. The abort option makes an illegal character fail the
// decoding instead of being skipped; text that is not a JSON object gives nullopt as well.
std::optional<QJsonObject> decodePart(const QString& part) {
    const auto bytes = QByteArray::fromBase64Encoding(part.toLatin1(),
                                                      QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes) return std::nullopt;
    const auto doc = QJsonDocument::fromJson(*bytes);
    if (!doc.isObject()) return std::nullopt;
    return doc.object();
}

// The body's "code" repeats the HTTP status as a number; the textual code goes in "error_code".
Reply authError(int status, const char* code, const char* message) {
    return FixtureService::json(
        status, QJsonObject{{u"code"_s, status}, {u"error_code"_s, QString::fromLatin1(code)}, {u"msg"_s, QString::fromLatin1(message)}});
}

// rfind with position 0 tests only the start of the header, and 7 is the length of "Bearer " with
// its space. A header with nothing after the prefix gives an empty string, not nullopt;
// accessTokenClaims then refuses it for not having three parts.
std::optional<QString> bearer(const Request& request) {
    const auto header = request.header("Authorization");
    if (!header || header->rfind("Bearer ", 0) != 0) return std::nullopt;
    return QString::fromStdString(header->substr(7));
}

qint64 now() { return QDateTime::currentSecsSinceEpoch(); }

QJsonObject userJson(const QString& id, const QString& email) {
    return QJsonObject{{u"id"_s, id}, {u"aud"_s, u"authenticated"_s}, {u"role"_s, u"authenticated"_s}, {u"email"_s, email}};
}

// A fresh session for the user, in the backend's token answer form.
QJsonObject sessionJson(const QString& userId, const QString& email) {
    // One hour, in seconds. The same 3600 is sent as expires_in below, so the two must change
    // together.
    const qint64 expiresAt = now() + 3600;
    return QJsonObject{{u"access_token"_s, mintAccessToken(userId, email, expiresAt)},
                       {u"token_type"_s, u"bearer"_s},
                       {u"expires_in"_s, 3600},
                       {u"expires_at"_s, expiresAt},
                       {u"refresh_token"_s, mintRefreshToken(userId, email)},
                       {u"user"_s, userJson(userId, email)}};
}

// The user is read back out of the token itself, with no stored session, so one refresh token can
// be exchanged repeatedly. A missing or non-string field becomes an empty string, lacks the "rt."
// prefix and gets the 400.
std::optional<Reply> refresh(const Request& request) {
    const QString token = request.json().value(u"refresh_token"_s).toString();
    const auto claims = refreshTokenClaims(token);
    if (!claims)
        return authError(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
    return FixtureService::json(200, sessionJson(claims->value(u"sub"_s).toString(), claims->value(u"email"_s).toString()));
}

}  // namespace

// A version 5 UUID is a hash of namespace and name, so an address has the same id in every run.
// Trimming and lower-casing first gives spellings that differ in case or outer spaces one id.
// Changing the namespace changes all ids.
QString fixtureUserId(const QString& email) {
    static const QUuid space = QUuid::fromString(u"6f1c2f9e-6a53-4d43-9d0e-0b3b7f3f5a10"_s);
    return QUuid::createUuidV5(space, email.trimmed().toLower()).toString(QUuid::WithoutBraces);
}

// expiresAt is in seconds since the epoch. A test can pass a past time to get a well-formed token
// that GET /auth/v1/user reports as expired.
QString mintAccessToken(const QString& userId, const QString& email, qint64 expiresAt) {
    const QJsonObject header{{u"alg"_s, u"HS256"_s}, {u"typ"_s, u"JWT"_s}};
    const QJsonObject payload{{u"sub"_s, userId},
                              {u"email"_s, email},
                              {u"exp"_s, expiresAt},
                              {u"aud"_s, u"authenticated"_s},
                              {u"role"_s, u"authenticated"_s},
                              {u"jti"_s, tokenCounter.fetch_add(1)}};
    return QString::fromLatin1(base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.' +
                               base64Url(QJsonDocument(payload).toJson(QJsonDocument::Compact)) + '.' + base64Url("fixture"));
}

// The "rt." prefix keeps the two kinds apart: refreshTokenClaims refuses a token without it.
QString mintRefreshToken(const QString& userId, const QString& email) {
    const QJsonObject claims{{u"sub"_s, userId}, {u"email"_s, email}, {u"n"_s, tokenCounter.fetch_add(1)}};
    return u"rt."_s + QString::fromLatin1(base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact)));
}

// Checks form only: three parts, the middle one a JSON object with a string "sub". Expiry is left
// to the caller.
std::optional<QJsonObject> accessTokenClaims(const QString& token) {
    const auto parts = token.split(u'.');
    if (parts.size() != 3) return std::nullopt;
    auto claims = decodePart(parts[1]);
    if (!claims || !claims->value(u"sub"_s).isString()) return std::nullopt;
    return claims;
}

// mid(3) drops the "rt." prefix; the rest is a single encoded part.
std::optional<QJsonObject> refreshTokenClaims(const QString& token) {
    if (!token.startsWith(u"rt."_s)) return std::nullopt;
    auto claims = decodePart(token.mid(3));
    if (!claims || !claims->value(u"sub"_s).isString()) return std::nullopt;
    return claims;
}

// The id is normalised inside fixtureUserId, but sessionJson copies the address as given, so it is
// normalised here too.
QJsonObject verifyOtpAnswer(const QString& email) {
    return sessionJson(fixtureUserId(email), email.trimmed().toLower());
}

std::optional<Reply> authRoutes(const Request& request) {
    const auto& m = request.method;
    const auto& p = request.path;

    if (m == "POST" && p == "/auth/v1/token") {
        // The query is compared as a whole, so an additional parameter also leads to the 400.
        if (request.query != "grant_type=refresh_token")
            return authError(400, "validation_failed", "unsupported_grant_type");
        return refresh(request);
    }
    if (m == "GET" && p == "/auth/v1/user") {
        const auto token = bearer(request);
        const auto claims = token ? accessTokenClaims(*token) : std::nullopt;
        if (!claims) return authError(401, "bad_jwt", "invalid JWT: unable to parse or verify signature");
        // A token expires in the very second named by "exp". A missing or non-numeric "exp" reads
        // as 0 and so counts as expired.
        if (claims->value(u"exp"_s).toDouble() <= double(now()))
            return authError(401, "bad_jwt", "invalid JWT: unable to parse or verify signature, token has invalid claims: token is expired");
        return FixtureService::json(200, userJson(claims->value(u"sub"_s).toString(), claims->value(u"email"_s).toString()));
    }
    if (m == "POST" && p == "/auth/v1/logout") {
        const auto token = bearer(request);
        // Looks at the token's form but not at "exp", so an expired token still gets the 204.
        if (!token || !accessTokenClaims(*token)) return authError(401, "bad_jwt", "invalid JWT: unable to parse or verify signature");
        Reply reply;
        reply.status = 204;
        return reply;
    }

    if (m == "POST" && p == "/api/auth/magic-link") {
        const QString email = request.json().value(u"email"_s).toString();
        // A missing or non-string email reads as an empty string and fails here too. No code is
        // stored for the address, since verify-otp compares with a constant.
        if (!email.contains(u'@')) return FixtureService::json(400, std::string(R"({"error":"Invalid email address"})"));
        return FixtureService::json(200, std::string(R"({"ok":true})"));
    }
    if (m == "POST" && p == "/api/auth/verify-otp") {
        const QJsonObject body = request.json();
        const QString email = body.value(u"email"_s).toString();
        if (!email.contains(u'@')) return FixtureService::json(400, std::string(R"({"error":"Invalid email address"})"));
        // Tested after the address, so a bad address gives 400 even with the right code.
        if (body.value(u"token"_s).toString() != QLatin1String(validEmailCode))
            return FixtureService::json(401, std::string(R"({"error":"Token has expired or is invalid"})"));
        return FixtureService::json(200, verifyOtpAnswer(email));
    }
    // A known path with another method ends here as well.
    return std::nullopt;
}

}  // namespace corvane::test::routes
