/*
 * Measures and cuts text by grapheme cluster, walking Qt's boundary finder from the start of the
 * string. Counting, the length test and the prefix cut share one walk that stops at a limit, while
 * splitting makes its own full walk. The last function works on UTF-16 units instead.
 */
#include "core/TextClusters.h"

#include <QTextBoundaryFinder>

#include <limits>

namespace corvane::TextClusters {
namespace {

// The UTF-16 position after the first `limit` clusters, and how many there were.
std::pair<qsizetype, int> boundaryAfter(const QString& text, int limit) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int n = 0;
    qsizetype pos = 0;
    while (n < limit) {
        const qsizetype next = finder.toNextBoundary();
        // The text ran out first: `pos` stays at the last boundary found, or 0 for an empty text.
        if (next == -1) break;
        pos = next;
        ++n;
    }
    return {pos, n};
}

}  // namespace

int count(const QString& text) { return boundaryAfter(text, std::numeric_limits<int>::max()).second; }

bool isShorterThan(const QString& text, int limit) { return boundaryAfter(text, limit).second < limit; }

QString left(const QString& text, int limit) { return text.left(boundaryAfter(text, limit).first); }

QStringList split(const QString& text) {
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
        if (next > start) out << text.mid(start, next - start);
        start = next;
    }
    return out;
}

QString leftWithoutSplittingPairs(const QString& text, int limit) {
    if (limit <= 0) return {};
    if (text.size() <= limit) return text;
    const bool splitsPair = text.at(limit - 1).isHighSurrogate() && text.at(limit).isLowSurrogate();
    if (!splitsPair) return text.left(limit);
    // With limit 3 and "ab" followed by an emoji pair, the cut falls inside the pair; three code
    // points take 1 + 1 + 2 = 4 units, so the result may exceed `limit` units.
    int units = 0;
    for (int points = 0; points < limit && units < text.size(); ++points) {
        const bool pair = text.at(units).isHighSurrogate() && units + 1 < text.size() && text.at(units + 1).isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return text.left(units);
}

}  // namespace corvane::TextClusters
