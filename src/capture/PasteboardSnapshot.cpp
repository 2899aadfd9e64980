/*
 * Copies a selection's contents and writes them back later. Restores wait in one process-wide
 * list, each with its snapshot and the clipboard counters read when it was requested. A timer
 * leads to fire(), which either polls again or hands the entry to run(); that takes it off the
 * list and lets apply() decide whether the selection is written. take() and application quit
 * settle the whole list without waiting for the timers.
 */
#include "capture/PasteboardSnapshot.h"

#include "core/Log.h"
#include "core/Scheduler.h"
#include "platform/Clipboard.h"

#include <QCoreApplication>

#include <algorithm>
#include <list>

namespace corvane {
namespace {

const Log& log() {
    static const Log l("capture");
    return l;
}

// A restore that reaches us only after a target's fetch waits this long at most.
constexpr double fetchCapSeconds = 2.0;
constexpr double fetchPollSeconds = 0.01;

struct PendingRestore {
    quint64 id;
    PasteboardSnapshot snapshot;
    quint64 foreignChangeAt;
    quint64 writeSerialAt;
    bool awaitFetch;
    // Scheduler time at which waiting for a fetch ends, now + max(2.0, delay): a delay of 0.18 s
    // gives 2 s, a delay of 3 s gives 3 s and so leaves no time for polling.
    double cap;
    Scheduler::TimerId timer = 0;
};

std::list<PendingRestore>& pending() {
    static std::list<PendingRestore> list;
    return list;
}

quint64 nextId = 1;

void apply(PendingRestore& entry) {
    auto& clipboard = platform::Clipboard::instance(entry.snapshot.selection);
    if (clipboard.foreignChangeCount() != entry.foreignChangeAt) {
        log().debug(QStringLiteral("Clipboard changed by another application; restore skipped"));
        return;
    }
    if (entry.snapshot.changeCountAtTake == clipboard.changeCount()) return;  // still exactly the snapshot
    // Incomplete and empty tells nothing about the old contents, so the selection stays as it is;
    // complete and empty goes on to the write.
    if (!entry.snapshot.complete) {
        if (entry.snapshot.isEmpty()) {
            log().error(QStringLiteral("Clipboard owner never answered; its contents could not be kept"));
            return;
        }
        log().error(QStringLiteral("Clipboard owner did not answer every format; restoring %1 of them")
                        .arg(entry.snapshot.targets.size()));
    }
    clipboard.setContents(std::move(entry.snapshot.targets), std::move(entry.snapshot.listed));
}

void run(std::list<PendingRestore>::iterator it) {
    // The entry leaves the list before apply() touches the clipboard, so nothing that write sets
    // off can find it and run it a second time.
    PendingRestore entry = std::move(*it);
    pending().erase(it);
    apply(entry);
    // Whoever watches the clipboard can tell when it is settled again.
    log().debug(QStringLiteral("Clipboard restore settled (%1 pending)").arg(pending().size()));
}

// Looks the entry up by id, so a timer whose entry has already been settled finds nothing and
// returns.
void fire(quint64 id) {
    auto it = std::find_if(pending().begin(), pending().end(), [id](const auto& e) { return e.id == id; });
    if (it == pending().end()) return;
    auto& clipboard = platform::Clipboard::instance(it->snapshot.selection);
    auto& scheduler = Scheduler::current();
    // Once another write has replaced ours, the awaited fetch no longer matters and polling stops;
    // apply() still makes its own checks.
    const bool stillOurs = clipboard.ownWriteSerial() == it->writeSerialAt &&
                           clipboard.foreignChangeCount() == it->foreignChangeAt;
    const bool fetched = clipboard.fetchedWriteSerial() >= it->writeSerialAt;
    if (it->awaitFetch && stillOurs && !fetched && scheduler.now() < it->cap) {
        it->timer = scheduler.schedule(fetchPollSeconds, QCoreApplication::instance(), [id] { fire(id); });
        return;
    }
    run(it);
}

}  // namespace

QString PasteboardSnapshot::text() const {
    // The names form the outer loop, so their order beats the owner's: with STRING offered first
    // and UTF8_STRING second, the UTF-8 bytes are returned.
    for (const char* name : {"UTF8_STRING", "text/plain;charset=utf-8", "STRING"})
        for (const auto& t : targets)
            if (t.target == name)
                return t.target == "STRING" ? QString::fromLatin1(t.bytes) : QString::fromUtf8(t.bytes);
    return {};
}

QCoro::Task<PasteboardSnapshot> PasteboardSnapshot::take(platform::SelectionKind selection) {
    settlePendingRestores();
    PasteboardSnapshot snapshot;
    snapshot.selection = selection;
    auto& clipboard = platform::Clipboard::instance(selection);
    // Read before the co_await: if the selection changes while the owner answers, the count no
    // longer matches and apply() does not mistake the newer contents for the snapshot.
    snapshot.changeCountAtTake = clipboard.changeCount();
    // A target the owner refuses is left out.
    platform::SelectionRead read = co_await clipboard.read();
    snapshot.targets = std::move(read.contents);
    snapshot.listed = std::move(read.listed);
    snapshot.complete = read.complete;
    if (!read.complete)
        log().error(QStringLiteral("Clipboard owner did not answer in time (%1 formats read)").arg(snapshot.targets.size()));
    co_return snapshot;
}

void PasteboardSnapshot::restore(PasteboardSnapshot snapshot, double delaySeconds) {
    // A restore still pending when the application quits is written at once,
    // so the clipboard (handed on to a clipboard manager) is the user's own.
    static const bool settledOnQuit = [] {
        QObject::connect(&platform::Clipboard::instance(), &platform::Clipboard::quitting, &settlePendingRestores);
        return true;
    }();
    Q_UNUSED(settledOnQuit);
    auto& clipboard = platform::Clipboard::instance(snapshot.selection);
    auto& scheduler = Scheduler::current();
    // The fetch is awaited only if our own write holds the selection and is still unfetched: own
    // serial 7 with fetched serial 6 waits, 7 with 7 does not.
    PendingRestore entry{nextId++, std::move(snapshot), clipboard.foreignChangeCount(),
                         clipboard.ownWriteSerial(),
                         clipboard.holdsOwnWrite() && clipboard.fetchedWriteSerial() < clipboard.ownWriteSerial(),
                         scheduler.now() + std::max(fetchCapSeconds, delaySeconds)};
    const quint64 id = entry.id;
    entry.timer = scheduler.schedule(std::max(0.0, delaySeconds), QCoreApplication::instance(), [id] { fire(id); });
    pending().push_back(std::move(entry));
}

void PasteboardSnapshot::settlePendingRestores() {
    while (!pending().empty()) {
        auto it = pending().begin();
        // Calling run() directly skips the check in fire(), so neither the delay nor an unfetched
        // paste holds an entry back here.
        Scheduler::current().cancel(it->timer);
        run(it);
    }
}

int PasteboardSnapshot::pendingRestoreCount() {
    return static_cast<int>(pending().size());
}

}  // namespace corvane
