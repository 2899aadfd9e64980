/*
 * Answers history, memories and insights requests from fixed values, keeping nothing between
 * calls. dataRoutes chooses by method and path, then builds the body with the canned helpers, so a
 * deleted history entry is listed again by the next read. Only a memories PATCH depends on the
 * request body, whose list passes through memoriesAnswer and comes back.
 */
#include <QJsonArray>

#include "routes/FixtureRoutes.h"

namespace corvane::test::routes {

using namespace Qt::StringLiterals;

QJsonObject cannedHistoryItem(const QString& id, const QString& kind) {
    return QJsonObject{{u"id"_s, id},
                       {u"kind"_s, kind},
                       {u"intent"_s, u"writing.email"_s},
                       {u"model"_s, u"balanced-1"_s},
                       {u"created_at"_s, u"2026-03-01T09:30:00.250Z"_s},
                       {u"input_text"_s, u"write a note to the team about friday"_s},
                       {u"output_text"_s, u"Write a short, friendly note to the team about Friday's plans."_s},
                       {u"title"_s, QJsonValue::Null}};
}

// The figures agree with each other, 3 today within 21, 77 and 128, and a streak of 4 within 12
// and 40 active days; keep that when changing one.
QJsonObject cannedActivitySummary() {
    return QJsonObject{{u"total"_s, 128}, {u"today"_s, 3},        {u"last7Days"_s, 21},    {u"last30Days"_s, 77},
                       {u"activeDays"_s, 40}, {u"currentStreak"_s, 4}, {u"longestStreak"_s, 12}};
}

namespace {

// The memories answer for a list of custom memories.
QJsonObject memoriesAnswer(const QJsonArray& custom) {
    // An entry whose "enabled" is missing or not a boolean counts as off. With A on, B off and C
    // on, the preview is A and C on separate lines.
    QStringList enabled;
    for (const auto& m : custom)
        if (m.toObject().value(u"enabled"_s).toBool()) enabled << m.toObject().value(u"instruction"_s).toString();
    const QJsonArray presets{QJsonObject{{u"id"_s, u"preset.concise"_s},
                                         {u"label"_s, u"Concise"_s},
                                         {u"instruction"_s, u"Keep prompts short."_s},
                                         {u"enabled"_s, false}}};
    return QJsonObject{{u"presets"_s, presets}, {u"custom"_s, custom}, {u"composed_preview"_s, enabled.join(u'\n')}};
}

}  // namespace

std::optional<Reply> dataRoutes(const Request& request) {
    const auto& m = request.method;
    const auto& p = request.path;
    if (p == "/api/history") {
        if (m == "GET") {
            const QJsonArray history{cannedHistoryItem(u"h-2"_s, u"refine"_s), cannedHistoryItem(u"h-1"_s)};
            return FixtureService::json(200, QJsonObject{{u"history"_s, history}});
        }
        if (m == "DELETE") return FixtureService::json(204, std::string());
    }
    // The id after the slash is not looked at, so unknown ids get 204 too.
    if (m == "DELETE" && p.rfind("/api/history/", 0) == 0) return FixtureService::json(204, std::string());
    if (p == "/api/memories") {
        // Stateless: a read gives no memories, a write answers with what it was sent.
        if (m == "GET") return FixtureService::json(200, memoriesAnswer({}));
        // A missing or non-array field becomes an empty list.
        if (m == "PATCH") return FixtureService::json(200, memoriesAnswer(request.json().value(u"custom_memories"_s).toArray()));
    }
    if (m == "GET" && p == "/api/insights/summary") return FixtureService::json(200, cannedActivitySummary());
    return std::nullopt;
}

}  // namespace corvane::test::routes
