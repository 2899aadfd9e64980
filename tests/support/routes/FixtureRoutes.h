#pragma once

// Canned answers of the fixture service, one function per area of the API.
// Each returns a reply when it owns the request's method and path.

#include <QJsonObject>

#include <optional>
#include <string>

#include "FixtureService.h"

namespace corvane::test::routes {

using Request = FixtureService::Request;
using Reply = FixtureService::Reply;

// POST /api/improve, POST /api/improve/refine
std::optional<Reply> improveRoutes(const Request& request);
QJsonObject cannedImprovement(const QString& prompt);

// GET/DELETE /api/history, DELETE /api/history/<id>, GET/PATCH /api/memories,
// GET /api/insights/summary
std::optional<Reply> dataRoutes(const Request& request);
QJsonObject cannedHistoryItem(const QString& id, const QString& kind = QStringLiteral("improve"));
QJsonObject cannedActivitySummary();

// POST /api/feedback
std::optional<Reply> shellRoutes(const Request& request);

// GET /appcast.xml: the update feed
std::optional<Reply> appcastRoutes(const Request& request);
std::string appcastXml(const QString& version, const QString& downloadPage);

// The hosted auth backend: POST /auth/v1/token?grant_type=refresh_token,
// GET /auth/v1/user, POST /auth/v1/logout?scope=global; and the service's
// POST /api/auth/magic-link and POST /api/auth/verify-otp.
std::optional<Reply> authRoutes(const Request& request);
// The one e-mail code that verify-otp accepts.
inline constexpr const char* validEmailCode = "123456";
// The user id (a lower-case UUID) that the fixture gives an e-mail address.
QString fixtureUserId(const QString& email);
// Tokens as the fixture issues them; refresh tokens not minted here are unknown.
QString mintAccessToken(const QString& userId, const QString& email, qint64 expiresAt);
QString mintRefreshToken(const QString& userId, const QString& email);
std::optional<QJsonObject> accessTokenClaims(const QString& token);
std::optional<QJsonObject> refreshTokenClaims(const QString& token);
// The verify-otp answer for an address: tokens, expiry and user.
QJsonObject verifyOtpAnswer(const QString& email);

// GET and PATCH /api/profiles_user
std::optional<Reply> profileRoutes(const Request& request);
QJsonObject cannedProfileRow(const QString& userId);

}  // namespace corvane::test::routes
