#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

#include "capture/PasteboardSnapshot.h"

namespace corvane {

// The clipboard's change counter (moves on every change, ours or not).
quint64 pasteboardChangeCount();

struct PasteboardText {
    std::optional<QString> text;  // absent when there is none or it is empty
    PasteboardSnapshot snapshot;  // passed through, so the caller keeps one owner
    bool changed = false;         // the change counter moved
};

// Waits (suspending) for the clipboard to change from `changeCountBefore`,
// looking at once and then every 15 ms for up to 0.6 s, then reads the plain
// text. The text is read even when nothing changed; callers ignore it then.
QCoro::Task<PasteboardText> waitForPasteboardText(quint64 changeCountBefore, PasteboardSnapshot snapshot);

// Puts `text` on the snapshot's selection (the clipboard, or PRIMARY for
// terminals that paste it) for a paste. When the selection refuses it, the
// snapshot goes back at once and the result is false.
bool writePasteboardText(const QString& text, const PasteboardSnapshot& snapshot);

}  // namespace corvane
