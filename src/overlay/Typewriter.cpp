/*
 * Builds the texts and timings of a typewriter animation as plain values, without running any
 * timer. A phrase is picked by loading kind and index, prefixed with the transform's name if there
 * is one, and then expanded into frames that type it or erase it. Text is cut at grapheme
 * clusters, so a combined emoji or accented letter appears and disappears whole.
 */
#include "overlay/Typewriter.h"

#include "core/TextClusters.h"

namespace corvane::typewriter {

using LoadingKind = OverlayViewModel::LoadingKind;

QStringList typewriterPhrases(LoadingKind kind, const std::optional<QString>& transformName) {
    QStringList phrases = kind == LoadingKind::improving
                              ? QStringList{QStringLiteral("Reading selection"), QStringLiteral("Detecting intent"),
                                            QStringLiteral("Drafting result"), QStringLiteral("Polishing")}
                              : QStringList{QStringLiteral("Reading your answers"), QStringLiteral("Tightening the draft"),
                                            QStringLiteral("Polishing")};
    for (QString& p : phrases) {
        // With a transform the phrase follows a prefix, as in "Name — reading selection…", so it
        // no longer begins the line.
        if (transformName) p = p.toLower();
        p += QStringLiteral("…");
    }
    return phrases;
}

QString typewriterPrefix(const std::optional<QString>& transformName) {
    return transformName ? *transformName + QStringLiteral(" — ") : QString();
}

QString typewriterPhrase(int index, LoadingKind kind, const std::optional<QString>& transformName) {
    const QStringList phrases = typewriterPhrases(kind, transformName);
    const int n = int(phrases.size());
    // C++ remainders keep the sign of the index, so the count is added before a second modulo:
    // with 4 phrases, -1 becomes 3, the last one.
    return typewriterPrefix(transformName) + phrases[((index % n) + n) % n];
}

QStringList graphemes(const QString& text) { return TextClusters::split(text); }

QList<TypewriterFrame> typingFrames(const QString& phrase, double characterDelay, double holdDelay) {
    const QStringList chars = graphemes(phrase);
    QList<TypewriterFrame> frames;
    QString text;
    for (int i = 0; i < chars.size(); ++i) {
        text += chars[i];
        const bool last = i == chars.size() - 1;
        // "Hi" gives "H" for characterDelay, then "Hi" for holdDelay with completesPhrase set. An
        // empty phrase gives no frames.
        frames.append({text, last ? holdDelay : characterDelay, last});
    }
    return frames;
}

QList<TypewriterFrame> erasingFrames(const QString& phrase, double characterDelay, double finalDelay) {
    const QStringList chars = graphemes(phrase);
    QList<TypewriterFrame> frames;
    // Starts one cluster short, since the full phrase is taken to be on display already: "Hi"
    // gives "H", then the empty text with finalDelay. The index is signed so that an empty phrase
    // starts at -1 and skips the loop.
    for (qsizetype k = chars.size() - 1; k >= 0; --k) {
        QString text;
        for (qsizetype i = 0; i < k; ++i) text += chars[i];
        frames.append({text, k == 0 ? finalDelay : characterDelay, false});
    }
    return frames;
}

QString typewriterTaskID(LoadingKind kind, const std::optional<QString>& transformName, bool reduceMotion) {
    return QStringLiteral("%1|%2|%3")
        .arg(kind == LoadingKind::improving ? QStringLiteral("improving") : QStringLiteral("submittingRefine"),
             transformName.value_or(QString()), reduceMotion ? QStringLiteral("true") : QStringLiteral("false"));
}

}  // namespace corvane::typewriter
