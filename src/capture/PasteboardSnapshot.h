#pragma once

#include <QCoroTask>
#include <QString>

#include "platform/Clipboard.h"
#include "platform/SelectionContents.h"

namespace corvane {

// A copy of everything on the clipboard (or on PRIMARY): every target the
// owner offered, with its type and bytes, exactly as the owner answered.
struct PasteboardSnapshot {
    platform::SelectionKind selection = platform::SelectionKind::clipboard;
    platform::SelectionContents targets;  // in the owner's order; empty: nothing was there
    std::vector<QByteArray> listed;       // the owner's list of targets, as it gave it
    // The selection's change counter when the copy was taken (`notTaken` for
    // a snapshot made otherwise).
    static constexpr quint64 notTaken = ~quint64(0);
    quint64 changeCountAtTake = notTaken;
    // False when the owner did not answer for every target in time: what it
    // did not answer is missing from `targets`.
    bool complete = true;

    bool isEmpty() const { return targets.empty(); }
    // The text it holds (UTF-8 forms first); empty when none.
    QString text() const;

    // Copies the selection. Any restore of it still pending from an earlier
    // capture runs first, so it cannot land on top of this capture later.
    // The event loop runs while the owner answers.
    static QCoro::Task<PasteboardSnapshot> take(platform::SelectionKind selection = platform::SelectionKind::clipboard);

    // Puts the snapshot back `delaySeconds` from now and returns at once; an
    // empty snapshot leaves the selection empty. A selection that has not
    // changed since the snapshot was taken is left alone (it still holds
    // exactly that, with its own owner). When our own data is on the
    // selection and nobody has fetched it yet (a paste in flight), the restore
    // also waits for the fetch, at most 2 s after this call. It is skipped
    // when another application changed the selection after this call, and
    // when the snapshot holds nothing because its owner never answered (the
    // selection is then left as it is rather than emptied).
    static void restore(PasteboardSnapshot snapshot, double delaySeconds);

    // Runs every pending restore now, in the order they were scheduled.
    static void settlePendingRestores();
    static int pendingRestoreCount();
};

}  // namespace corvane
