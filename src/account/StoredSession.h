#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "core/Json.h"

namespace corvane {

// The app's own record of the signed-in session, kept in the keychain item as
// compact JSON: "accessToken", "refreshToken" (always), "expiresAt" (seconds
// since 1970), "userId" and "email" (only when known, never null).
struct StoredSession {
    QString accessToken;
    QString refreshToken;
    std::optional<double> expiresAt;
    QString userId;  // empty when the issuer named no user
    std::optional<QString> email;

    bool hasUserId() const { return !userId.isEmpty(); }
    // The user id for log lines: the id, or "unknown".
    QString userIdForLog() const;

    QByteArray toJson() const;
    // Both tokens must be strings; "expiresAt" may be missing or null, else a
    // number; "userId" and "email" may be missing or null; other keys are ignored.
    static json::Decoded<StoredSession> fromJson(const QByteArray& bytes);

    friend bool operator==(const StoredSession&, const StoredSession&) = default;
};

}  // namespace corvane
