#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "overlay/OverlayViewModel.h"

namespace corvane {

// One step of the status title's typewriter: what it shows and for how long.
struct TypewriterFrame {
    QString text;
    double delay = 0;
    bool completesPhrase = false;
    friend bool operator==(const TypewriterFrame&, const TypewriterFrame&) = default;
};

namespace typewriter {

inline constexpr double typeDelay = 0.042;
inline constexpr double holdDelay = 1.35;
inline constexpr double eraseDelay = 0.024;
inline constexpr double blankDelay = 0.25;

// The phrases of a loading kind, lower-cased under a transform, each ending in "…".
QStringList typewriterPhrases(OverlayViewModel::LoadingKind kind, const std::optional<QString>& transformName);
// The transform prefix ("Name — ") or nothing.
QString typewriterPrefix(const std::optional<QString>& transformName);
// The prefix followed by phrase `index` (modulo the count).
QString typewriterPhrase(int index, OverlayViewModel::LoadingKind kind, const std::optional<QString>& transformName);
// Typing a phrase character by character (user-perceived characters).
QList<TypewriterFrame> typingFrames(const QString& phrase, double characterDelay, double holdDelay);
// Erasing it again down to the empty text.
QList<TypewriterFrame> erasingFrames(const QString& phrase, double characterDelay, double finalDelay);
// The identity of a typewriter run.
QString typewriterTaskID(OverlayViewModel::LoadingKind kind, const std::optional<QString>& transformName, bool reduceMotion);

// User-perceived characters (extended grapheme clusters) of a text.
QStringList graphemes(const QString& text);

}  // namespace typewriter
}  // namespace corvane
