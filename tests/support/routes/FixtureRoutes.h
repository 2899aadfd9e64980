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

}  // namespace corvane::test::routes
