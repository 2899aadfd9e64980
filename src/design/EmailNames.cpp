/*
 * Builds initials and names from the pieces of an address's local part. The three name functions
 * all start from emailNameParts and differ in how many pieces they take, whether they keep the
 * rest of each piece, and what they give when there are none.
 */
#include "design/EmailNames.h"

#include <QRegularExpression>

#include "core/TextClusters.h"

namespace corvane {
namespace {

// The first user-perceived character upper-cased (one may become several:
// "ß" gives "SS"), the rest unchanged.
QString capitalizedFirst(const QString& text, bool keepRest) {
    const QString cluster = TextClusters::left(text, 1);
    if (cluster.isEmpty()) return {};
    const QString first = cluster.toUpper();
    // Skips the length of the original cluster, not of the upper-cased one: "ßa" gives "SSa",
    // where skipping two would lose the "a".
    return keepRest ? first + text.mid(cluster.size()) : first;
}

}  // namespace

QStringList emailNameParts(const std::optional<QString>& address) {
    if (!address) return {};
    const qsizetype at = address->indexOf(QLatin1Char('@'));
    // An address without "@" has no parts, even if it holds text.
    if (at < 0) return {};
    static const QRegularExpression separators(QStringLiteral("[._-]"));
    return address->left(at).split(separators, Qt::SkipEmptyParts);
}

QString initialsFromEmail(const std::optional<QString>& address) {
    const QStringList parts = emailNameParts(address);
    QString initials;
    // With keepRest false one character of each part stays: "ab.cd-ef@host" gives "AC".
    for (qsizetype i = 0; i < std::min<qsizetype>(2, parts.size()); ++i) initials += capitalizedFirst(parts[i], false);
    if (!initials.isEmpty()) return initials;
    // Reached without usable parts: "abc" has no "@" and gives "A".
    if (address && !address->isEmpty()) return capitalizedFirst(*address, false);
    return QStringLiteral("?");
}

QString displayNameFromEmail(const std::optional<QString>& address) {
    const QStringList parts = emailNameParts(address);
    if (parts.isEmpty()) return QStringLiteral("Quillory");
    QStringList words;
    for (const QString& part : parts) words << capitalizedFirst(part, true);
    return words.join(QLatin1Char(' '));
}

QString firstNameFromEmail(const std::optional<QString>& address) {
    const QStringList parts = emailNameParts(address);
    if (parts.isEmpty()) return {};
    return capitalizedFirst(parts.constFirst(), true);
}

}  // namespace corvane
