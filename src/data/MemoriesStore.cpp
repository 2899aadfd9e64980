/*
 * Keeps one user's list in memory and in step with two copies, the service's and a JSON mirror in
 * UserDefaults. An edit changes custom_ and then awaits persist, which writes the mirror first and
 * sends a PATCH only if seen_ is set and local-only mode is off; load reads the service and
 * settles what still waits in the mirror. After their awaits, load and persist check a QPointer
 * and generation_, because the store may be gone or the user changed. sequence_ orders loads
 * against saves, so that a slow read can't undo a newer edit.
 */
#include "data/MemoriesStore.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <cmath>

#include "account/AuthClient.h"
#include "core/Json.h"
#include "core/Scheduler.h"
#include "core/UserDefaults.h"
#include "core/TextClusters.h"

namespace corvane {

using namespace Qt::StringLiterals;

const QString MemoriesStore::mirrorKey = u"Corvane.memories.local.v1"_s;
const QString MemoriesStore::migratedKey = u"Corvane.memories.migrated.v1"_s;
const QString MemoriesStore::legacyTextKey = u"Corvane.customInstructions"_s;
const QString MemoriesStore::legacyListKey = u"Corvane.memories.enabled"_s;

namespace {

// Builds an entry with a fresh lower-case UUID. The time is cut to whole seconds in UTC: a wall
// time of 1700000000.9 gives "2023-11-14T22:13:20Z".
MemoriesClient::CustomMemory newMemory(const QString& label, const QString& instruction, bool enabled) {
    const auto now = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(Scheduler::current().wallTime())), Qt::UTC);
    return {QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(), label, instruction, enabled,
            now.toString(Qt::ISODate)};
}

// The old list of enabled instructions: a JSON list of texts, else empty.
QStringList legacyList(const std::optional<QString>& text) {
    if (!text) return {};
    const auto array = json::parseArray(text->toUtf8());
    if (!array) return {};
    QStringList out;
    for (const auto& v : *array) {
        // One entry that is not a text discards the whole list, not just that entry.
        if (!v.isString()) return {};
        out << v.toString();
    }
    return out;
}

}  // namespace

MemoriesStore::MemoriesStore(UserDefaults& defaults, UserIdSource currentUserId, QObject* parent)
    : QObject(parent), defaults_(defaults), currentUserId_(std::move(currentUserId)) {
    // Taken at once, so that the first handleSessionChange for the same user is not mistaken for a
    // change.
    ownerUserId_ = currentUserId_ ? currentUserId_() : QString();
}

MemoriesStore& MemoriesStore::shared() {
    static MemoriesStore* store = [] {
        auto& auth = AuthClient::shared();
        auto* s = new MemoriesStore(UserDefaults::standard(), [&auth] {
            const auto& session = auth.session();
            return session ? session->userId : QString();
        });
        QObject::connect(&auth, &AuthClient::sessionChanged, s, &MemoriesStore::followSession);
        // A session that was already there when the signal was connected sends no signal for it,
        // so the first look is made by hand.
        s->followSession();
        return s;
    }();
    return *store;
}

// ---- reading the list

int MemoriesStore::activeCount() const {
    return static_cast<int>(std::count_if(custom_.cbegin(), custom_.cend(), [](const auto& m) { return m.enabled; }));
}

// The cut comes after the join, so newlines count too: two enabled instructions of 1000 characters
// make 2001, and the second loses its last one.
QString MemoriesStore::composeLocalPreview(const QList<CustomMemory>& memories) {
    QStringList parts;
    for (const auto& m : memories)
        if (m.enabled) parts << m.instruction;
    return TextClusters::left(parts.join(u'\n'), previewLimit);
}

std::optional<QString> MemoriesStore::composedPreviewForRequest() const {
    const QString text = composeLocalPreview(custom_).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// ---- the signed-in user

void MemoriesStore::followSession() {
    handleSessionChange();
    // The flag is cleared only by a change of user, so a session signal for the same user starts
    // no second load.
    if (ownerUserId_.isEmpty() || sessionLoadStarted_) return;
    sessionLoadStarted_ = true;
    QPointer<MemoriesStore> self(this);
    startTask(this, [self]() -> QCoro::Task<> {
        if (self) co_await self->loadForSession();
    });
}

QCoro::Task<> MemoriesStore::loadForSession() {
    // What this computer kept shows at once; the service's list follows.
    if (custom_.isEmpty()) loadLocal();
    co_await load();
}

// Moves the store to the current user, or does nothing if it is the same one. The mirror stays in
// UserDefaults; readMirror refuses it by its user id. ownerUserId_ is set before the setters emit,
// so a slot that calls back in here finds no change and returns.
void MemoriesStore::handleSessionChange() {
    const QString user = currentUserId_ ? currentUserId_() : QString();
    if (user == ownerUserId_) return;
    ownerUserId_ = user;
    // Makes work suspended for the old user stop at its next sameUser check. A counter also
    // catches a user who left and came back, where the id would be equal again.
    ++generation_;
    sessionLoadStarted_ = false;
    seen_ = false;
    // The old user's request may still be running, but the new user's first save must not wait for
    // it. The old persist returns before it touches these flags.
    patchInFlight_ = false;
    followUp_ = false;
    setCustom({});
    setLoading(false);
    setSaving(false);
    setInlineError(std::nullopt);
    setSyncUnavailable(false);
}

// Looks at the session first, so a change whose signal has not arrived yet is noticed too.
bool MemoriesStore::sameUser(quint64 generation) {
    handleSessionChange();
    return generation == generation_;
}

// ---- loading

QCoro::Task<> MemoriesStore::load(CancelToken cancel) {
    QPointer<MemoriesStore> self(this);
    handleSessionChange();
    const quint64 generation = generation_;
    // Takes this load's place in the order of starts. If the load takes 5 and an edit's persist
    // then takes 6, lastSaveStart_ is greater than started and the list read here is dropped.
    const quint64 started = ++sequence_;
    setLoading(true);
    setInlineError(std::nullopt);

    // Runs before the fetch, so that the list read next already holds what the migration uploaded.
    co_await migrateLegacyMemories(cancel);
    if (!self || !sameUser(generation)) co_return;

    auto fetched = co_await MemoriesClient::fetch(cancel);
    if (!self || !sameUser(generation)) co_return;

    if (fetched) {
        // Read only now, since an edit made during the awaits above may have rewritten the mirror.
        const auto mirror = readMirror();
        const bool pendingHere = mirror && mirror->pendingUpload;
        if (!seen_ && pendingHere) {
            // Changes made here on a list the service's was never read into
            // (a failed first load, an add before the first answer): they
            // join the service's list instead of replacing it.
            QList<CustomMemory> merged = mergeLocalChanges(fetched->custom, custom_);
            // Both this and the end of local-only mode must come before persist, which would
            // otherwise keep the list here without sending it.
            seen_ = true;
            setSyncUnavailable(false);
            // Nothing here differs from the service's list, so no PATCH is needed and only the
            // pending mark is cleared.
            if (merged == fetched->custom) {
                setCustom(std::move(merged));
                persistLocal(false);
            } else {
                setCustom(std::move(merged));
                co_await persist();
                if (!self || !sameUser(generation)) co_return;
            }
        } else if (lastSaveStart_ > started || patchInFlight_) {
            // A change was saved after this read began: the list read here may
            // not hold it, and that save's own answer decides the list.
        } else if (pendingHere) {
            // This computer holds changes, made on a list read from the
            // service, that the service has not seen (made in local-only
            // mode or by a save that failed): send them now.
            setSyncUnavailable(false);
            // persist sends custom_, so the waiting list has to be put there first.
            setCustom(mirror->custom);
            seen_ = true;
            co_await persist();
            if (!self || !sameUser(generation)) co_return;
        } else {
            setCustom(fetched->custom);
            seen_ = true;
            setSyncUnavailable(false);
            // Comes after seen_ is set, because the mirror stores that flag as well.
            persistLocal(false);
            log_.debug(u"memories loaded (%1 custom)"_s.arg(fetched->custom.size()));
        }
    } else if (fetched.error().isCancelled()) {
        // Whoever asked has gone away; that says nothing about the service.
    } else {
        // With no usable mirror, or an empty one, the list on show stays as it is.
        loadLocal();
        setSyncUnavailable(true);
        setInlineError(std::nullopt);
        log_.error(u"load failed: %1"_s.arg(fetched.error().diagnosticText()));
    }
    // The early returns above can skip this: either the store is gone or handleSessionChange has
    // already reset the flag.
    setLoading(false);
}

// ---- changing the list

QCoro::Task<> MemoriesStore::add(QString label, QString instruction, bool enabled) {
    handleSessionChange();
    const QString trimmedLabel = label.trimmed();
    const QString trimmedInstruction = instruction.trimmed();
    if (trimmedLabel.isEmpty() || trimmedInstruction.isEmpty()) co_return;
    // Ten entries are refused and nine still allow one more. This is checked before the list is
    // touched, so a refused add saves nothing.
    if (custom_.size() > maxMemories - 1) {
        setInlineError(u"Maximum 10 custom memories."_s);
        co_return;
    }
    QList<CustomMemory> list = custom_;
    list.prepend(newMemory(TextClusters::left(trimmedLabel, labelLimit),
                           TextClusters::left(trimmedInstruction, instructionLimit), enabled));
    setCustom(std::move(list));
    co_await persist();
}

QCoro::Task<> MemoriesStore::update(CustomMemory memory) {
    handleSessionChange();
    const auto it = std::find_if(custom_.cbegin(), custom_.cend(), [&](const auto& m) { return m.id == memory.id; });
    // The entry may have gone since the caller read it, for instance when a service answer
    // replaced the list; then nothing is changed or saved.
    if (it == custom_.cend()) co_return;
    QList<CustomMemory> list = custom_;
    list[it - custom_.cbegin()] = std::move(memory);
    setCustom(std::move(list));
    co_await persist();
}

QCoro::Task<> MemoriesStore::remove(QString id) {
    handleSessionChange();
    QList<CustomMemory> list = custom_;
    list.removeIf([&](const auto& m) { return m.id == id; });
    setCustom(std::move(list));
    co_await persist();
}

QCoro::Task<> MemoriesStore::setEnabled(QString id, bool enabled) {
    handleSessionChange();
    const auto it = std::find_if(custom_.cbegin(), custom_.cend(), [&](const auto& m) { return m.id == id; });
    if (it == custom_.cend()) co_return;
    QList<CustomMemory> list = custom_;
    list[it - custom_.cbegin()].enabled = enabled;
    setCustom(std::move(list));
    co_await persist();
}

// ---- saving

QCoro::Task<> MemoriesStore::persist() {
    QPointer<MemoriesStore> self(this);
    const quint64 generation = generation_;
    // Marks the save as newer than any load already running, even if the change only waits in the
    // mirror.
    lastSaveStart_ = ++sequence_;
    setSaving(true);
    setInlineError(std::nullopt);
    // Stored on this computer before anything is sent, marked as not yet seen
    // by the service.
    persistLocal(true);
    // In local-only mode, and as long as no list was read from the service
    // (sending this one would replace a list it has not seen), the change
    // waits here for the next successful load.
    if (syncUnavailable_ || !seen_) {
        // A request still in flight keeps the saving state; the persist that sent it clears it at
        // the end.
        if (!patchInFlight_) setSaving(false);
        co_return;
    }
    // No await lies between this test and setting the flag below, so two edits can't both start a
    // request.
    if (patchInFlight_) {
        // The save in flight sends the latest list once it has its answer.
        followUp_ = true;
        // The caller resumes here before its change has been sent.
        co_return;
    }

    patchInFlight_ = true;
    for (;;) {
        // Cleared before each request, so that if it is set afterwards, a change came in while
        // this one was under way.
        followUp_ = false;
        // Copied anew on each turn: three edits during one request lead to a single further PATCH
        // with the result of all three.
        QList<CustomMemory> sent = custom_;
        auto answer = co_await MemoriesClient::patch({}, std::move(sent));
        if (!self || !sameUser(generation)) co_return;
        if (answer) {
            // With a newer change waiting, this answer is already out of date.
            if (!followUp_) {
                // The service's answer replaces the list, so whatever it altered shows here too,
                // and the mirror then loses its pending mark.
                setCustom(answer->custom);
                persistLocal(false);
            }
            seen_ = true;
        } else if (answer.error().isServerStatus(404)) {
            // A 404 turns local-only mode on. The mirror keeps the pending mark written above, so
            // the next successful load deals with the change.
            setSyncUnavailable(true);
            setInlineError(std::nullopt);
            log_.info(u"memories API unavailable — using local cache"_s);
        } else {
            // Local-only mode stays off after other failures, so the next edit tries to send
            // again; until then the mirror stays marked as pending.
            setInlineError(answer.error().userDescription().value_or(u"Couldn't save memories."_s));
            log_.error(u"persist failed: %1"_s.arg(answer.error().diagnosticText()));
        }
        // In local-only mode even a waiting change ends the loop; it is already in the mirror.
        if (!followUp_ || syncUnavailable_) break;
        // The follow-up counts as a new save, so a load begun during the previous request can't
        // put its older list over it.
        lastSaveStart_ = ++sequence_;
        setInlineError(std::nullopt);
    }
    patchInFlight_ = false;
    followUp_ = false;
    setSaving(false);
}

// ---- the mirror

void MemoriesStore::persistLocal(bool pendingUpload) {
    // The other keys are written only when they say something: readMirror takes a missing
    // pendingUpload or seen as false, and refuses a mirror without a userId.
    QJsonObject obj{{u"custom"_s, MemoriesClient::encodeCustomList(custom_)}};
    if (!ownerUserId_.isEmpty()) obj.insert(u"userId"_s, ownerUserId_);
    if (pendingUpload) obj.insert(u"pendingUpload"_s, true);
    if (seen_) obj.insert(u"seen"_s, true);
    defaults_.setString(mirrorKey, QString::fromUtf8(json::compact(obj)));
}

std::optional<MemoriesStore::Mirror> MemoriesStore::readMirror() const {
    const auto text = defaults_.string(mirrorKey);
    if (!text || ownerUserId_.isEmpty()) return std::nullopt;
    const auto obj = json::parseObject(text->toUtf8());
    if (!obj) return std::nullopt;
    const auto array = json::requireArray(*obj, "custom"_L1);
    const auto user = json::optionalString(*obj, "userId"_L1);
    const auto pending = json::optionalBool(*obj, "pendingUpload"_L1);
    const auto seen = json::optionalBool(*obj, "seen"_L1);
    // These test for values of the wrong type, not for missing optional keys. One fault drops the
    // whole mirror, so no half-read list is used.
    if (!array || !user || !pending || !seen) return std::nullopt;
    // Another user's memories (or a mirror that names no user) are not ours.
    if (user->value_or(QString()) != ownerUserId_) return std::nullopt;
    auto list = MemoriesClient::decodeCustomList(*array, "custom"_L1);
    if (!list) return std::nullopt;
    return Mirror{std::move(*list), ownerUserId_, pending->value_or(false), seen->value_or(false)};
}

void MemoriesStore::loadLocal() {
    auto mirror = readMirror();
    if (!mirror || mirror->custom.isEmpty()) return;
    // Restores whether the kept list came from the service. load relies on this to choose between
    // sending the list as it is and merging it.
    seen_ = mirror->seen;
    setCustom(std::move(mirror->custom));
}

// With A and B from the service and C and an edited B here, the result is C, A, edited B. An entry
// missing here is kept, as this computer may never have seen it.
QList<MemoriesStore::CustomMemory> MemoriesStore::mergeLocalChanges(const QList<CustomMemory>& service,
                                                                    const QList<CustomMemory>& local) {
    QSet<QString> serviceIds;
    for (const auto& memory : service) serviceIds.insert(memory.id);
    QList<CustomMemory> merged;
    // Memories made here come first, newest first, as an add puts them.
    for (const auto& memory : local)
        if (!serviceIds.contains(memory.id)) merged << memory;
    for (const auto& memory : service) {
        const auto mine = std::find_if(local.cbegin(), local.cend(), [&](const auto& m) { return m.id == memory.id; });
        merged << (mine != local.cend() ? *mine : memory);
    }
    return merged;
}

// ---- the one-time migration

QCoro::Task<> MemoriesStore::migrateLegacyMemories(CancelToken cancel) {
    if (defaults_.boolValue(migratedKey, false)) co_return;
    const QString oldText = defaults_.string(legacyTextKey).value_or(QString()).trimmed();
    const QStringList oldList = legacyList(defaults_.string(legacyListKey));
    if (oldText.isEmpty() && oldList.isEmpty()) {
        // Nothing old to move, so the question is settled without a request and later loads skip
        // it.
        defaults_.setBool(migratedKey, true);
        co_return;
    }

    QPointer<MemoriesStore> self(this);
    auto fetched = co_await MemoriesClient::fetch(cancel);
    if (!self) co_return;
    if (!fetched) {
        if (!fetched.error().isCancelled()) log_.error(u"migration failed: %1"_s.arg(fetched.error().diagnosticText()));
        // The migrated mark stays unset after a failure or a cancel, so the next load tries again.
        co_return;
    }
    const bool serviceHasMemories = !fetched->custom.isEmpty()
        || std::any_of(fetched->presets.cbegin(), fetched->presets.cend(), [](const auto& p) { return p.enabled; });
    // Memories or an enabled preset on the service take precedence: the old texts are not
    // uploaded, and the migration counts as done.
    if (serviceHasMemories) {
        defaults_.setBool(migratedKey, true);
        co_return;
    }

    QList<CustomMemory> upload = fetched->custom;
    if (!oldText.isEmpty()) upload.append(newMemory(u"My preferences"_s, TextClusters::left(oldText, instructionLimit), true));
    auto patched = co_await MemoriesClient::patch({}, std::move(upload), cancel);
    if (!self) co_return;
    if (!patched) {
        if (!patched.error().isCancelled()) log_.error(u"migration failed: %1"_s.arg(patched.error().diagnosticText()));
        co_return;
    }
    // The old keys go only once the service has answered. Should the program end before this, the
    // next run finds the uploaded memory there and doesn't add it twice.
    defaults_.remove(legacyTextKey);
    defaults_.remove(legacyListKey);
    defaults_.setBool(migratedKey, true);
    log_.info(u"migrated local memories to server"_s);
}

// ---- fields

void MemoriesStore::setCustom(QList<CustomMemory> custom) {
    // The setters emit only on a real change, and only after the assignment, so a slot reads the
    // new value.
    if (custom == custom_) return;
    custom_ = std::move(custom);
    Q_EMIT customChanged();
}

void MemoriesStore::setLoading(bool value) {
    if (value == isLoading_) return;
    isLoading_ = value;
    Q_EMIT isLoadingChanged();
}

void MemoriesStore::setSaving(bool value) {
    if (value == isSaving_) return;
    isSaving_ = value;
    Q_EMIT isSavingChanged();
}

void MemoriesStore::setInlineError(std::optional<QString> value) {
    if (value == inlineError_) return;
    inlineError_ = std::move(value);
    Q_EMIT inlineErrorChanged();
}

void MemoriesStore::setSyncUnavailable(bool value) {
    if (value == syncUnavailable_) return;
    syncUnavailable_ = value;
    Q_EMIT syncUnavailableChanged();
}

}  // namespace corvane
