#pragma once

// Canned answers of the fixture service, one function per area of the API.
// Each returns a reply when it owns the request's method and path.

#include <QJsonObject>

#include <optional>

#include "FixtureService.h"

namespace corvane::test::routes {

using Request = FixtureService::Request;
using Reply = FixtureService::Reply;

// POST /api/improve, POST /api/improve/refine
std::optional<Reply> improveRoutes(const Request& request);
QJsonObject cannedImprovement(const QString& prompt);

}  // namespace corvane::test::routes
