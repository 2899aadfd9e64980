#pragma once

#include <QByteArray>

#include "core/Json.h"

namespace corvane {

// The signed-in user's counts of rewritten prompts, as the service reports them.
struct ActivitySummary {
    qint64 total = 0;
    qint64 today = 0;
    qint64 last7Days = 0;
    qint64 last30Days = 0;
    qint64 activeDays = 0;
    qint64 currentStreak = 0;
    qint64 longestStreak = 0;

    // All seven keys required, each a whole number; other keys are ignored.
    static json::Decoded<ActivitySummary> decode(const QByteArray& body);

    friend bool operator==(const ActivitySummary&, const ActivitySummary&) = default;
};

}  // namespace corvane
