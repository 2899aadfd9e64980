/*
 * Turns a session into compact JSON and back. Both directions spell the same keys, so renaming one
 * on a single side would make stored sessions fail to load or lose that value.
 */
#include "account/StoredSession.h"

#include <QJsonObject>

namespace corvane {

using namespace Qt::StringLiterals;

QString StoredSession::userIdForLog() const { return hasUserId() ? userId : u"unknown"_s; }

QByteArray StoredSession::toJson() const {
    QJsonObject obj;
    obj.insert(u"accessToken"_s, accessToken);
    obj.insert(u"refreshToken"_s, refreshToken);
    if (expiresAt) obj.insert(u"expiresAt"_s, *expiresAt);
    // An empty userId counts as unknown, so its key is left out rather than written as "".
    if (hasUserId()) obj.insert(u"userId"_s, userId);
    if (email) obj.insert(u"email"_s, *email);
    return json::compact(obj);
}

json::Decoded<StoredSession> StoredSession::fromJson(const QByteArray& bytes) {
    const auto obj = json::parseObject(bytes);
    if (!obj) return std::unexpected(obj.error());
    StoredSession s;
    const auto access = json::requireString(*obj, "accessToken"_L1);
    if (!access) return std::unexpected(access.error());
    const auto refresh = json::requireString(*obj, "refreshToken"_L1);
    if (!refresh) return std::unexpected(refresh.error());
    // The result wraps an optional: a missing or null key passes the check below as nullopt, and
    // only a wrong type ends the decode.
    const auto expires = json::optionalNumber(*obj, "expiresAt"_L1);
    if (!expires) return std::unexpected(expires.error());
    const auto user = json::optionalString(*obj, "userId"_L1);
    if (!user) return std::unexpected(user.error());
    const auto email = json::optionalString(*obj, "email"_L1);
    if (!email) return std::unexpected(email.error());
    s.accessToken = *access;
    s.refreshToken = *refresh;
    s.expiresAt = *expires;
    // Missing and null both become the empty string that hasUserId() tests for.
    s.userId = user->value_or(QString());
    s.email = *email;
    return s;
}

}  // namespace corvane
