/*
 * Keeps the signed-in user's profile preferences in memory, mirrors them to a cached snapshot and
 * exchanges them with the service. When it follows a client, a change of user goes through
 * handleUserChange, which shows the cache first and then starts a refresh. Model, style and
 * history changes show at once and are confirmed or rolled back by the answer, while a display
 * name waits for it. The change methods suspend meanwhile, so afterwards they check that the
 * store, user and epoch are still those they started with.
 */
#include "account/AccountStore.h"

#include <QPointer>

#include "account/AccountSnapshot.h"
#include "account/AuthClient.h"
#include "core/Scheduler.h"
#include "core/UserDefaults.h"

namespace corvane {

using namespace Qt::StringLiterals;

AccountStore::Service AccountStore::Service::live(AuthClient& auth) {
    Service s;
    // The closure can outlive the client, so it holds a guarded pointer and reports nobody signed
    // in once the client is gone.
    QPointer<AuthClient> client(&auth);
    s.currentUserId = [client]() -> std::optional<QString> {
        if (!client || !client->session() || !client->session()->hasUserId()) return std::nullopt;
        return client->session()->userId;
    };
    s.fetchProfile = [] { return ProfilesUserClient::fetch(); };
    s.patchProfile = [](std::optional<bool> history, std::optional<QString> name, std::optional<OutputStyle> style,
                        std::optional<QString> modelId) {
        return ProfilesUserClient::patch(history, std::move(name), style, std::move(modelId));
    };
    s.cacheHotkeyTier = [](ModelTier tier) { ModelTier::save(tier); };
    s.clearHotkeyTier = [] { UserDefaults::standard().remove(QString::fromLatin1(ModelTier::defaultsKey)); };
    return s;
}

AccountStore& AccountStore::shared() {
    // Allocated once and not deleted, so its destructor does not run among the static objects torn
    // down at exit.
    static auto* store = new AccountStore(std::nullopt, UserDefaults::standard(), &AuthClient::shared());
    return *store;
}

AccountStore::AccountStore(std::optional<Service> service, UserDefaults& defaults, AuthClient* follow, QObject* parent)
    : QObject(parent),
      service_(service ? std::move(*service) : Service::live(follow ? *follow : AuthClient::shared())),
      defaults_(defaults),
      follow_(follow) {
    // A followed client decides when the cache is read, because its session may not be loaded yet.
    // Without one, the cache is read once here and later user changes are not noticed.
    if (follow_)
        followSession();
    else
        hydrateFromCache();
}

AccountStore::~AccountStore() {
    // The refresh coroutine shares ownership of the run, so it can still look at the cancelled
    // token after the store is gone.
    if (refreshRun_) refreshRun_->cancel.cancel();
}

void AccountStore::followSession() {
    auto deliver = [this] {
        const auto& session = follow_->session();
        std::optional<QString> user;
        if (session && session->hasUserId()) user = session->userId;
        // While the keyring has not answered the launch load nobody is known
        // to be signed out: the cached snapshot and the tier mirror stay
        // until the stored session (or a sign-in meanwhile) says whose they are.
        if (!user && !follow_->isSessionLoaded()) return;
        // Both signals can report the same user, and a session can change without its user
        // changing. Going on would cancel a running refresh and start over.
        if (followedUser_ && *followedUser_ == user) return;
        followedUser_ = user;
        handleUserChange(user);
    };
    // The client publishes the new session before it announces it, so the
    // store always sees the new user as the current one here.
    connect(follow_, &AuthClient::sessionChanged, this, deliver);
    // Needed besides sessionChanged for a launch load that ends with nobody signed in: only then
    // does the check above let the empty user through to clear the cache.
    connect(follow_, &AuthClient::sessionLoaded, this, deliver);
    // Picks up a session that was there before the signals were connected.
    deliver();
}

// Raising the epoch first makes the tickets of changes still waiting for an answer stale, so their
// results are dropped. The old refresh is cancelled and released before a new one starts;
// otherwise refreshIfNeeded would wait for the previous user's run.
void AccountStore::handleUserChange(std::optional<QString> userId) {
    ++epoch_;
    if (refreshRun_) refreshRun_->cancel.cancel();
    refreshRun_.reset();
    if (userId) {
        didRefreshThisSession_ = false;
        // With no usable snapshot the previous user's values must not remain on show.
        // hydrateFromCache has already removed the stored one, so reset need not.
        if (!hydrateFromCache()) reset(false, true);
        QPointer<AccountStore> self(this);
        startTask(this, [self]() -> QCoro::Task<> {
            if (self) co_await self->refreshIfNeeded();
        });
    } else {
        reset(true, true);
        didRefreshThisSession_ = false;
    }
}

// Fetches the profile at most once per session unless the fetch fails. A call during a running
// refresh waits for that run and sends no request of its own.
QCoro::Task<> AccountStore::refreshIfNeeded() {
    const auto user = service_.currentUserId();
    if (!user) co_return;
    if (refreshRun_) {
        // The local copy keeps the run alive while waiting, even if a user change resets
        // refreshRun_.
        const auto run = refreshRun_;
        co_await run->finished.wait();
        co_return;
    }
    if (didRefreshThisSession_) co_return;
    didRefreshThisSession_ = true;
    auto run = std::make_shared<RefreshRun>();
    refreshRun_ = run;
    QPointer<AccountStore> self(this);
    auto refreshing = performRefresh(*user, run->cancel);
    co_await std::move(refreshing);
    run->finished.set(true);
    // A user change may have put a newer run here, which must not be cleared by the old one
    // finishing.
    if (self && refreshRun_ == run) refreshRun_.reset();
}

// Applies the fetched profile to the fields, the hotkey tier and the preferences. The user id is
// passed by value because it is compared after the wait, when the session may belong to someone
// else.
QCoro::Task<> AccountStore::performRefresh(QString userId, CancelToken cancel) {
    QPointer<AccountStore> self(this);
    auto fetching = service_.fetchProfile();
    const auto row = co_await std::move(fetching);
    if (!self || cancel.isCancelled()) co_return;
    const auto current = service_.currentUserId();
    if (!current || *current != userId) co_return;
    if (!row) {
        log_.error(u"account refresh failed entirely; keeping last-known-good cache"_s);
        // Not refreshed after all: the next appearance (the shell shown, the
        // menu opened) tries again, so a launch while offline recovers.
        didRefreshThisSession_ = false;
        co_return;
    }
    setDisplayNameField(row->displayName.value_or(QString()));
    setHistoryEnabledField(row->historyEnabled);
    setOutputStyleField(row->preferredOutputStyle.value_or(OutputStyle::standard));
    const ModelTier tier = ModelTier::fromModelId(row->defaultModel);
    setModelTierField(tier);
    service_.cacheHotkeyTier(tier);
    defaults_.setBool(QString::fromLatin1(historyEnabledKey), row->historyEnabled);
    // Comes last because the snapshot is built from the fields set above.
    persistSnapshot();
}

// The epoch catches what the id cannot: a user who signs out and in again has the same id, but the
// epoch has moved on by two, so a change from the earlier session no longer counts.
bool AccountStore::isCurrent(const Ticket& ticket) const {
    const auto user = service_.currentUserId();
    return user && *user == ticket.userId && epoch_ == ticket.epoch;
}

void AccountStore::beginSaving() {
    setSavingCount(savesInFlight_ + 1);
    setInlineErrorField(std::nullopt);
}

void AccountStore::endSaving(const Ticket& ticket) {
    // Overlapping changes each hold the flag until the last one finishes.
    if (isCurrent(ticket)) setSavingCount(std::max(0, savesInFlight_ - 1));
}

// Shows the error's own text if it has one, else the fallback. logText must contain %1 for the
// debug description.
void AccountStore::failChange(const ProfilesUserClient::Error& error, const QString& fallbackText, const QString& logText) {
    setInlineErrorField(error.localizedDescription().value_or(fallbackText));
    log_.error(logText.arg(error.debugDescription()));
}

// Shows the new tier at once, then waits for the service. Returns true when the tier was already
// set or the service accepted the change, and false otherwise, including when the user changed or
// the store went away during the wait.
QCoro::Task<bool> AccountStore::setModelTier(ModelTier tier) {
    const auto user = service_.currentUserId();
    if (!user) co_return false;
    // Until a tier is known there is nothing to compare with or to roll back to.
    if (!modelTier_) {
        setInlineErrorField(u"Your model preference is still loading."_s);
        co_return false;
    }
    if (*modelTier_ == tier) co_return true;
    // Taken before anything suspends, so it names the session the change belongs to.
    const Ticket ticket{*user, epoch_};
    const auto previous = modelTier_;
    setModelTierField(tier);
    service_.cacheHotkeyTier(tier);
    persistSnapshot();
    beginSaving();

    QPointer<AccountStore> self(this);
    auto patching = service_.patchProfile(std::nullopt, std::nullopt, std::nullopt, tier.modelId());
    const auto row = co_await std::move(patching);
    if (!self || !isCurrent(ticket)) co_return false;
    bool accepted = false;
    if (row) {
        // The service's answer wins over the request, so the tier shown can differ from the one
        // asked for.
        const ModelTier confirmed = ModelTier::fromModelId(row->defaultModel);
        setModelTierField(confirmed);
        service_.cacheHotkeyTier(confirmed);
        persistSnapshot();
        log_.info(u"model tier updated to %1"_s.arg(confirmed.rawValue()));
        accepted = true;
    } else {
        // Field, hotkey tier and snapshot were all changed ahead of the answer, so all three are
        // put back.
        setModelTierField(previous);
        if (previous) service_.cacheHotkeyTier(*previous);
        persistSnapshot();
        failChange(row.error(), u"Couldn't update the model."_s, u"setModelTier failed: %1"_s);
    }
    endSaving(ticket);
    co_return accepted;
}

// Works like setModelTier, but also before the style is known; a failure then returns the field to
// unknown.
QCoro::Task<> AccountStore::setOutputStyle(OutputStyle style) {
    const auto user = service_.currentUserId();
    if (!user) co_return;
    if (outputStyle_ && *outputStyle_ == style) co_return;
    const Ticket ticket{*user, epoch_};
    const auto previous = outputStyle_;
    setOutputStyleField(style);
    persistSnapshot();
    beginSaving();

    QPointer<AccountStore> self(this);
    auto patching = service_.patchProfile(std::nullopt, std::nullopt, style, std::nullopt);
    const auto row = co_await std::move(patching);
    if (!self || !isCurrent(ticket)) co_return;
    if (row) {
        // An answer without a style keeps the requested one, whereas a refresh falls back to the
        // standard style.
        const OutputStyle confirmed = row->preferredOutputStyle.value_or(style);
        setOutputStyleField(confirmed);
        // Unlike the snapshot, this separate preference is written only after the service has
        // confirmed, so a failure has nothing to undo here.
        defaults_.setString(QString::fromLatin1(preferredOutputStyleKey), confirmed.rawValue());
        persistSnapshot();
    } else {
        setOutputStyleField(previous);
        persistSnapshot();
        failChange(row.error(), u"Couldn't update the output style."_s, u"setOutputStyle failed: %1"_s);
    }
    endSaving(ticket);
}

// Shows the switch in its new position at once and takes the final value from the answer. The
// separate preference is left alone until then.
QCoro::Task<> AccountStore::setHistoryEnabled(bool enabled) {
    const auto user = service_.currentUserId();
    if (!user) co_return;
    if (historyEnabled_ && *historyEnabled_ == enabled) co_return;
    const Ticket ticket{*user, epoch_};
    const auto previous = historyEnabled_;
    setHistoryEnabledField(enabled);
    persistSnapshot();
    beginSaving();

    QPointer<AccountStore> self(this);
    auto patching = service_.patchProfile(enabled, std::nullopt, std::nullopt, std::nullopt);
    const auto row = co_await std::move(patching);
    if (!self || !isCurrent(ticket)) co_return;
    if (row) {
        setHistoryEnabledField(row->historyEnabled);
        defaults_.setBool(QString::fromLatin1(historyEnabledKey), row->historyEnabled);
        persistSnapshot();
    } else {
        setHistoryEnabledField(previous);
        persistSnapshot();
        failChange(row.error(), u"Couldn't update the preference."_s, u"setHistory failed: %1"_s);
    }
    endSaving(ticket);
}

// Nothing is shown ahead of the answer, so a failure leaves the old name in place and only sets
// the error. A name of nothing but spaces is ignored without an error.
QCoro::Task<> AccountStore::saveDisplayName(QString name) {
    const auto user = service_.currentUserId();
    if (!user) co_return;
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) co_return;
    const Ticket ticket{*user, epoch_};
    beginSaving();

    QPointer<AccountStore> self(this);
    auto patching = service_.patchProfile(std::nullopt, trimmed, std::nullopt, std::nullopt);
    const auto row = co_await std::move(patching);
    if (!self || !isCurrent(ticket)) co_return;
    if (row) {
        setDisplayNameField(row->displayName.value_or(QString()));
        persistSnapshot();
    } else {
        failChange(row.error(), u"Couldn't save the display name."_s, u"saveDisplayName failed: %1"_s);
    }
    endSaving(ticket);
}

// Fills the fields from the stored snapshot if it belongs to the current user, and returns whether
// it did. A snapshot that is missing, unreadable or another user's is removed. With nobody signed
// in it returns before that, leaving the stored one untouched.
bool AccountStore::hydrateFromCache() {
    const auto user = service_.currentUserId();
    if (!user) return false;
    const QString key = QString::fromLatin1(AccountSnapshot::defaultsKey);
    if (const auto data = defaults_.data(key)) {
        const auto snapshot = AccountSnapshot::fromJson(*data);
        if (snapshot && snapshot->userId == *user) {
            setDisplayNameField(snapshot->displayName.value_or(QString()));
            setHistoryEnabledField(snapshot->historyEnabled);
            setOutputStyleField(snapshot->outputStyle);
            setModelTierField(snapshot->modelTier);
            // The hotkey tier has to match the snapshot, so a snapshot without a tier clears
            // whatever an earlier user left.
            if (snapshot->modelTier)
                service_.cacheHotkeyTier(*snapshot->modelTier);
            else
                service_.clearHotkeyTier();
            return true;
        }
    }
    defaults_.remove(key);
    return false;
}

void AccountStore::persistSnapshot() {
    const auto user = service_.currentUserId();
    if (!user) return;
    AccountSnapshot snapshot;
    snapshot.userId = *user;
    // An empty name means none is known and is left out; hydrateFromCache turns the missing field
    // back into an empty string.
    if (!displayName_.isEmpty()) snapshot.displayName = displayName_;
    snapshot.historyEnabled = historyEnabled_;
    snapshot.outputStyle = outputStyle_;
    snapshot.modelTier = modelTier_;
    // Moves the origin from 1970 to 2001: a wall time of 978307260 is stored as 60.
    snapshot.fetchedAt = Scheduler::current().wallTime() - AccountSnapshot::referenceDateOffset;
    defaults_.setData(QString::fromLatin1(AccountSnapshot::defaultsKey), snapshot.toJson());
}

// Returns every field to unknown and ends the saving state. The flags choose whether the stored
// snapshot and the hotkey tier go too.
void AccountStore::reset(bool removeSnapshot, bool clearTier) {
    setDisplayNameField(QString());
    setHistoryEnabledField(std::nullopt);
    setOutputStyleField(std::nullopt);
    setModelTierField(std::nullopt);
    setSavingCount(0);
    setInlineErrorField(std::nullopt);
    if (removeSnapshot) defaults_.remove(QString::fromLatin1(AccountSnapshot::defaultsKey));
    if (clearTier) service_.clearHotkeyTier();
}

// Like the setters below, it stores the value before signalling, so a slot reads the new one, and
// stays quiet when nothing changed, as when the service confirms what is already shown.
void AccountStore::setDisplayNameField(const QString& value) {
    if (displayName_ == value) return;
    displayName_ = value;
    Q_EMIT displayNameChanged();
}

void AccountStore::setHistoryEnabledField(std::optional<bool> value) {
    if (historyEnabled_ == value) return;
    historyEnabled_ = value;
    Q_EMIT historyEnabledChanged();
}

void AccountStore::setOutputStyleField(std::optional<OutputStyle> value) {
    if (outputStyle_ == value) return;
    outputStyle_ = value;
    Q_EMIT outputStyleChanged();
}

void AccountStore::setModelTierField(std::optional<ModelTier> value) {
    if (modelTier_ == value) return;
    modelTier_ = value;
    Q_EMIT modelTierChanged();
}

void AccountStore::setInlineErrorField(std::optional<QString> value) {
    if (inlineError_ == value) return;
    inlineError_ = std::move(value);
    Q_EMIT inlineErrorChanged();
}

// Signals only when the saving state flips: with two overlapping changes, going from 2 to 1 emits
// nothing.
void AccountStore::setSavingCount(int count) {
    const bool was = isSaving();
    savesInFlight_ = count;
    if (was != isSaving()) Q_EMIT isSavingChanged();
}

}  // namespace corvane
