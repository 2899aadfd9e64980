/*
 * Walks the text from one grapheme boundary to the next and copies out each piece; empty text
 * gives an empty list.
 */
#include "design/Graphemes.h"

#include <QTextBoundaryFinder>

namespace corvane {

QStringList graphemes(const QString& text) {
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start) out << text.mid(start, end - start);
        start = end;
    }
    return out;
}

// Builds the whole list just to count it.
int graphemeCount(const QString& text) { return static_cast<int>(graphemes(text).size()); }

}  // namespace corvane
