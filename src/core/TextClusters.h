#pragma once

#include <QString>
#include <QStringList>

namespace corvane::TextClusters {

// Counting and cutting by user-perceived characters (extended grapheme
// clusters): a flag, an emoji with modifiers or a letter with its combining
// marks is one character.
int count(const QString& text);
// True when the text has fewer than `limit` characters (stops counting there).
bool isShorterThan(const QString& text, int limit);
// The first `limit` characters (the whole text when it is shorter).
QString left(const QString& text, int limit);
// The text cut into its characters, in order.
QStringList split(const QString& text);
// The first `limit` UTF-16 units; when that cut would split a surrogate pair,
// the first `limit` code points instead (an emoji is never cut in half).
QString leftWithoutSplittingPairs(const QString& text, int limit);

}  // namespace corvane::TextClusters
