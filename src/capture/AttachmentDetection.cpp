#include "capture/AttachmentDetection.h"

#include <atspi/atspi.h>

#include <QCoroFuture>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QSet>
#include <QThreadPool>

#include <memory>

#include "capture/AccessibilityCapture.h"
#include "platform/AccessibilityTreeReader.h"
#include "platform/AtspiSession.h"

namespace corvane::Attachments {
namespace {

using platform::AccessibilityTreeReader;
using platform::AccessibleAddress;
using platform::AccessibleLabels;

// What was read around one element: the walk's roots and every element read
// (an element whose reads failed is there with no labels and no children).
struct Surroundings {
    QList<AccessibleAddress> roots;
    QHash<AccessibleAddress, AccessibleLabels> read;
    QSet<QString> silent;  // buses that let a call run into the timeout
};

// The walk's order: each root in turn, then the elements below it depth
// first, at most walkNodeBudget elements per root and walkMaxDepth levels
// below it. The roots overlap (the field lies inside its parent); an element
// reached again is visited again, from what was read the first time.
// `visit` sees each element; an element not read yet counts as one without
// children. The walk ends early once `done()`.
template <typename Visit, typename Done>
void walkBelow(const AccessibleAddress& element, int depth, int& budget, const Surroundings& around, Visit& visit,
               Done& done) {
    if (depth > walkMaxDepth || budget <= 0 || done()) return;
    --budget;
    visit(element);
    if (done()) return;
    const auto read = around.read.constFind(element);
    if (read == around.read.constEnd() || !read->children) return;
    for (const AccessibleAddress& child : *read->children) {
        walkBelow(child, depth + 1, budget, around, visit, done);
        if (done()) break;
    }
}

template <typename Visit, typename Done>
void walk(const Surroundings& around, Visit visit, Done done) {
    for (const AccessibleAddress& root : around.roots) {
        int budget = walkNodeBudget;
        walkBelow(root, 0, budget, around, visit, done);
        if (done()) break;
    }
}

// Title, description, help and file name, in that order; help and file name
// exist only where the toolkit offers them as object attributes.
void appendAttachments(const AccessibleLabels& labels, AttachmentList& results) {
    QList<QString> texts;
    if (labels.name) texts.append(*labels.name);
    if (labels.description) texts.append(*labels.description);
    if (labels.attributes) {
        for (const QString& key : {helpAttribute(), fileNameAttribute()})
            if (const auto it = labels.attributes->constFind(key); it != labels.attributes->constEnd())
                texts.append(it.value());
    }
    for (const QString& text : texts) {
        if (auto found = attachmentFromLabel(text)) results.append(*found);
        if (results.size() >= maxCollected) return;
    }
}

// Reads everything the walk from `element` visits. Each round walks what was
// read so far and reads every element it met unread in one batch, so the
// reads cost one wait per level of the tree instead of one per call. A round
// may read a few elements the final walk does not reach (it cannot tell
// ahead where the attachments run out); the final walk is the same as one
// made element by element.
Surroundings readAround(const AccessibleAddress& element, int timeoutMs) {
    Surroundings around;
    AccessibilityTreeReader& reader = AccessibilityTreeReader::shared();
    AccessibilityTreeReader::Batch batch;
    batch.timeoutMs = timeoutMs;
    around.roots.append(element);
    // The parent and grandparent are roots too, unless they are the desktop
    // above the applications: walking it would read every other
    // application's labels.
    AccessibleAddress above = element;
    for (int level = 0; level < 2; ++level) {
        above = reader.parents({above}, batch).constFirst();
        if (above.isNull()) break;
        if (reader.roles({above}, batch).constFirst() == ATSPI_ROLE_DESKTOP_FRAME) break;
        around.roots.append(above);
    }
    for (;;) {
        QList<AccessibleAddress> unread;
        QSet<AccessibleAddress> seen;
        walk(
            around,
            [&](const AccessibleAddress& visited) {
                if (!around.read.contains(visited) && !seen.contains(visited)) {
                    seen.insert(visited);
                    unread.append(visited);
                }
            },
            [] { return false; });
        if (unread.isEmpty()) break;
        const QList<AccessibleLabels> answers = reader.labels(unread, batch);
        for (qsizetype i = 0; i < unread.size(); ++i) around.read.insert(unread[i], answers[i]);
    }
    around.silent = batch.silent;
    return around;
}

AttachmentList attachmentsIn(const Surroundings& around) {
    // Targets that did not answer are left alone for a while.
    for (const QString& bus : around.silent) platform::AtspiSession::markUnresponsive(bus);
    AttachmentList results;
    walk(
        around,
        [&](const AccessibleAddress& visited) {
            if (const auto read = around.read.constFind(visited); read != around.read.constEnd())
                appendAttachments(*read, results);
        },
        [&] { return results.size() >= maxCollected; });
    return results;
}

// The element's address when it can be read now; none for a null element, a
// session without a bus or a target that recently did not answer.
std::optional<AccessibleAddress> readableAddress(const platform::AccessibilityElement& element) {
    if (element.isNull() || !platform::AtspiSession::ensure()) return std::nullopt;
    const AccessibleAddress address = element.address();
    if (address.isNull() || platform::AtspiSession::isUnresponsive(address.busName)) return std::nullopt;
    if (!AccessibilityTreeReader::shared().connect()) return std::nullopt;
    return address;
}

// The walks' one thread: walks run one after another anyway (the reader's
// connection takes one batch at a time), and one thread keeps one heap arena.
QThreadPool& walker() {
    static QThreadPool pool;
    static const bool single = (pool.setMaxThreadCount(1), true);
    Q_UNUSED(single);
    return pool;
}

// A coroutine of its own (not a lambda's body), so nothing it uses lives in
// the caller's function object.
QCoro::Task<> untilDone(QFuture<Surroundings> reading) {
    if (!reading.isFinished()) co_await reading;
}

QCoro::Task<> alreadyDone() {
    co_return;
}

}  // namespace

AttachmentList detectAttachments(const platform::AccessibilityElement& element) {
    const auto address = readableAddress(element);
    if (!address) return {};
    return attachmentsIn(readAround(*address, platform::AtspiSession::callTimeout()));
}

AttachmentWalk startDetectingAttachments(const platform::AccessibilityElement& element) {
    const auto address = readableAddress(element);
    if (!address) return {[] { return AttachmentList{}; }, &alreadyDone};
    auto promise = std::make_shared<QPromise<Surroundings>>();
    promise->start();
    QFuture<Surroundings> reading = promise->future();
    walker().start(
        [promise, address = *address, timeoutMs = platform::AtspiSession::callTimeout()] {
            promise->addResult(readAround(address, timeoutMs));
            promise->finish();
        });
    return {[reading] { return attachmentsIn(reading.result()); }, [reading] { return untilDone(reading); }};
}

}  // namespace corvane::Attachments
