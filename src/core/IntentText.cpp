/*
 * Swaps the first separating dot of an intent for a spaced middle dot.
 */
#include "core/IntentText.h"

namespace corvane {

QString intentDisplayText(const QString& intent) {
    qsizetype start = 0;
    while (start < intent.size() && intent[start] == QLatin1Char('.')) ++start;
    const qsizetype dot = intent.indexOf(QLatin1Char('.'), start);
    if (dot < 0) return intent;
    const QString first = intent.mid(start, dot - start);
    const QString second = intent.mid(dot + 1);
    // A trailing dot leaves nothing after the split, so "Email." comes back as it is.
    if (second.isEmpty()) return intent;
    return first + QStringLiteral(" · ") + second;
}

}  // namespace corvane
