/*
 * Turns the body of a service answer into activity counts by walking a table that pairs a JSON key
 * with the member it fills. Decoding stops at the first key that fails, so the caller gets a
 * complete summary or an error.
 */
#include "data/ActivitySummary.h"

namespace corvane {

using namespace Qt::StringLiterals;

json::Decoded<ActivitySummary> ActivitySummary::decode(const QByteArray& body) {
    auto obj = json::parseObject(body);
    if (!obj) return std::unexpected(obj.error());
    ActivitySummary s;
    const std::pair<QLatin1StringView, qint64*> fields[] = {
        {"total"_L1, &s.total},           {"today"_L1, &s.today},
        {"last7Days"_L1, &s.last7Days},   {"last30Days"_L1, &s.last30Days},
        {"activeDays"_L1, &s.activeDays}, {"currentStreak"_L1, &s.currentStreak},
        {"longestStreak"_L1, &s.longestStreak},
    };
    for (const auto& [key, field] : fields) {
        auto value = json::requireInteger(*obj, key);
        if (!value) return std::unexpected(value.error());
        *field = *value;
    }
    return s;
}

}  // namespace corvane
