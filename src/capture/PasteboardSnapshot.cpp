#include "capture/PasteboardSnapshot.h"

#include "core/Log.h"
#include "core/Scheduler.h"
#include "platform/Clipboard.h"

#include <QCoreApplication>
#include <QMimeData>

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
    double cap;
    Scheduler::TimerId timer = 0;
};

std::list<PendingRestore>& pending() {
    static std::list<PendingRestore> list;
    return list;
}

quint64 nextId = 1;

void write(const PasteboardSnapshot& snapshot) {
    auto& clipboard = platform::Clipboard::instance();
    if (snapshot.isEmpty())
        clipboard.clear();
    else
        clipboard.setMimeData(snapshot.toMimeData());
}

void run(std::list<PendingRestore>::iterator it) {
    PendingRestore entry = std::move(*it);
    pending().erase(it);
    if (platform::Clipboard::instance().foreignChangeCount() != entry.foreignChangeAt) {
        log().debug(QStringLiteral("Clipboard changed by another application; restore skipped"));
        return;
    }
    write(entry.snapshot);
}

void fire(quint64 id) {
    auto it = std::find_if(pending().begin(), pending().end(), [id](const auto& e) { return e.id == id; });
    if (it == pending().end()) return;
    auto& clipboard = platform::Clipboard::instance();
    auto& scheduler = Scheduler::current();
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

QMimeData* PasteboardSnapshot::toMimeData() const {
    auto* data = new QMimeData;
    if (!items.empty())
        for (const auto& [format, bytes] : items.front().formats) data->setData(format, bytes);
    return data;
}

PasteboardSnapshot PasteboardSnapshot::take() {
    settlePendingRestores();
    PasteboardSnapshot snapshot;
    const QMimeData* data = platform::Clipboard::instance().mimeData();
    if (!data) return snapshot;
    Item item;
    for (const QString& format : data->formats()) {
        const QByteArray bytes = data->data(format);
        // A format whose data cannot be read is left out.
        if (!bytes.isNull()) item.formats.emplace_back(format, bytes);
    }
    if (!item.formats.empty()) snapshot.items.push_back(std::move(item));
    return snapshot;
}

void PasteboardSnapshot::restore(PasteboardSnapshot snapshot, double delaySeconds) {
    auto& clipboard = platform::Clipboard::instance();
    auto& scheduler = Scheduler::current();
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
        Scheduler::current().cancel(it->timer);
        run(it);
    }
}

int PasteboardSnapshot::pendingRestoreCount() {
    return static_cast<int>(pending().size());
}

}  // namespace corvane
