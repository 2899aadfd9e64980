// GET and PATCH /api/profiles_user. The canned row belongs to the user named by
// the bearer token; PATCH answers with the fields it was sent applied to it.
#include "routes/FixtureRoutes.h"

namespace corvane::test::routes {

using namespace Qt::StringLiterals;

// Unset fields are sent as JSON null, not left out.
QJsonObject cannedProfileRow(const QString& userId) {
    return QJsonObject{{u"user_id"_s, userId},
                       {u"display_name"_s, QJsonValue::Null},
                       {u"history_enabled"_s, true},
                       {u"default_model"_s, u"claude-haiku-4-5"_s},
                       {u"preferred_output_style"_s, QJsonValue::Null}};
}

std::optional<Reply> profileRoutes(const Request& request) {
    if (request.path != "/api/profiles_user") return std::nullopt;
    if (request.method != "GET" && request.method != "PATCH") return std::nullopt;
    const auto header = request.header("Authorization");
    // The size test refuses a header that holds the prefix and no token.
    if (!header || header->rfind("Bearer ", 0) != 0 || header->size() <= 7)
        return FixtureService::json(401, std::string(R"({"error":"unauthorized"})"));
    const auto claims = accessTokenClaims(QString::fromStdString(header->substr(7)));
    // A token that does not decode is still answered, with the row given to "fixture-user".
    QJsonObject row = cannedProfileRow(claims ? claims->value(u"sub"_s).toString() : u"fixture-user"_s);
    if (request.method == "PATCH") {
        const QJsonObject changes = request.json();
        // Only these four fields are copied, so a PATCH cannot change user_id. Testing contains()
        // rather than the value lets an explicit null clear a field. The row is built anew for
        // each request, so the next GET shows the canned values again.
        for (const auto key : {u"history_enabled"_s, u"display_name"_s, u"preferred_output_style"_s, u"default_model"_s})
            if (changes.contains(key)) row.insert(key, changes.value(key));
    }
    return FixtureService::json(200, QJsonObject{{u"profiles_user"_s, row}});
}

}  // namespace corvane::test::routes
