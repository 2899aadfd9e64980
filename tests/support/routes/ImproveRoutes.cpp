/*
 * Answers the improve and refine requests by echoing the caller's text inside fixed wording, so a
 * test can predict the result from its input. Both branches read the JSON body, and neither
 * rejects missing fields: they read as empty strings and the reply is still 200.
 */
#include <QJsonArray>

#include "routes/FixtureRoutes.h"

namespace corvane::test::routes {

// Only improved_prompt depends on the input: a prompt of "  hi " gives "Improved: hi". The other
// fields are constant.
QJsonObject cannedImprovement(const QString& prompt) {
    const QJsonArray changes{
        QJsonObject{{QStringLiteral("summary"), QStringLiteral("Stated the goal up front")},
                    {QStringLiteral("why"), QStringLiteral("Models follow a clear objective more reliably.")}},
        QJsonObject{{QStringLiteral("summary"), QStringLiteral("Asked for a specific format")},
                    {QStringLiteral("why"), QStringLiteral("A named format makes the answer easier to use.")}}};
    return QJsonObject{
        {QStringLiteral("intent"), QStringLiteral("writing")},
        {QStringLiteral("improved_prompt"), QStringLiteral("Improved: ") + prompt.trimmed()},
        {QStringLiteral("confidence"), 0.87},
        {QStringLiteral("refinement_available"), true},
        {QStringLiteral("explanation"), QJsonObject{{QStringLiteral("changes"), changes}}}};
}

std::optional<Reply> improveRoutes(const Request& request) {
    const auto& m = request.method;
    const auto& p = request.path;
    if (m == "POST" && p == "/api/improve") {
        const QString prompt = request.json().value(QStringLiteral("prompt")).toString();
        return FixtureService::json(200, cannedImprovement(prompt));
    }
    if (m == "POST" && p == "/api/improve/refine") {
        const QJsonObject body = request.json();
        // Falls back to "original" only when "improved" is missing or not a string; an empty
        // string is kept. Improved text "A" with instructions "shorter" gives "A (refined:
        // shorter)".
        const QString improved = body.value(QStringLiteral("improved")).toString(body.value(QStringLiteral("original")).toString());
        const QString instructions = body.value(QStringLiteral("instructions")).toString();
        return FixtureService::json(200, QJsonObject{{QStringLiteral("improved_prompt"),
                                                      improved + QStringLiteral(" (refined: ") + instructions + QStringLiteral(")")}});
    }
    return std::nullopt;
}

}  // namespace corvane::test::routes
