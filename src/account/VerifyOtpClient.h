#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <expected>
#include <optional>

#include "account/VerifyOtpError.h"
#include "core/Json.h"

namespace corvane {

// Exchanges an e-mail address and its one-time code for the hosted backend's
// tokens: POST "/api/auth/verify-otp".
namespace VerifyOtpClient {

struct Response {
    struct User {
        std::optional<QString> id;
        std::optional<QString> email;
    };
    QString accessToken;
    QString refreshToken;
    std::optional<double> expiresAt;
    std::optional<User> user;

    // "access_token" and "refresh_token" are required strings; "expires_at"
    // (a number), "user" and its "id" and "email" may be missing or null.
    static json::Decoded<Response> fromJson(const QByteArray& bytes);
};

// {"email": address, "token": code}
QByteArray requestBody(const QString& email, const QString& code);

// 401 is invalidCode; other statuses outside 2xx are server errors.
QCoro::Task<std::expected<Response, VerifyOtpError>> verify(QString email, QString code);

}  // namespace VerifyOtpClient
}  // namespace corvane
