#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

class QMimeData;

namespace corvane {

// A copy of everything on the clipboard: every format the owner offered with
// its bytes. The X clipboard holds one item at most.
struct PasteboardSnapshot {
    struct Item {
        std::vector<std::pair<QString, QByteArray>> formats;  // in the owner's order
    };
    std::vector<Item> items;

    bool isEmpty() const { return items.empty(); }
    QMimeData* toMimeData() const;

    // Copies the clipboard. Any restore still pending from an earlier capture
    // runs first, so it cannot land on top of this capture later.
    static PasteboardSnapshot take();

    // Puts the snapshot back `delaySeconds` from now and returns at once; an
    // empty snapshot leaves the clipboard empty. When our own data is on the
    // clipboard and nobody has fetched it yet (a paste in flight), the restore
    // also waits for the fetch, at most 2 s after this call. It is skipped
    // when another application changed the clipboard after this call.
    static void restore(PasteboardSnapshot snapshot, double delaySeconds);

    // Runs every pending restore now, in the order they were scheduled.
    static void settlePendingRestores();
    static int pendingRestoreCount();
};

}  // namespace corvane
