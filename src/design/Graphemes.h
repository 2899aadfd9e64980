#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

// The user-perceived characters (extended grapheme clusters) of `text`.
QStringList graphemes(const QString& text);
int graphemeCount(const QString& text);

}  // namespace corvane
