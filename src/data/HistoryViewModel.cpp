/*
 * Keeps the history list, its on/off switch and the view state in step with the service and the
 * per-user snapshot. Construction shows the snapshot; load then asks for the switch and, if it is
 * on, for the list, and saves what it gets. Operations note the user and generation_ before they
 * wait and check both afterwards, since sign-out or a change of user can happen meanwhile. They
 * also hold a QPointer to the model, which must be tested before any member is touched after a
 * wait.
 */
#include "data/HistoryViewModel.h"

#include <QPointer>

#include "core/UserDefaults.h"
#include "account/AuthClient.h"
#include "account/ProfilesUserClient.h"
#include "data/HistoryFeedCache.h"
#include "data/ServiceError.h"

namespace corvane {

namespace {

QCoro::Task<std::expected<bool, QString>> profileHistorySwitch(CancelToken) {
    const auto row = co_await ProfilesUserClient::fetch();
    if (!row) {
        // The error is a variant; turning whichever alternative it holds into a ServiceError gives
        // the same wording as for other service failures.
        const QString text = std::visit([](const auto& e) { return ServiceError(e).userText(); }, row.error().value());
        co_return std::unexpected(text);
    }
    co_return row->historyEnabled;
}

}  // namespace

HistoryViewModel::Services HistoryViewModel::defaultServices() {
    return Services{[] { return HistoryFeedCache::currentUserId(); }, &profileHistorySwitch};
}

HistoryViewModel::Services HistoryViewModel::servicesFor(const AuthClient& auth) {
    // The returned function may outlive the client. The QPointer becomes null when the client is
    // destroyed, and the function then reports no user.
    QPointer<const AuthClient> client(&auth);
    auto userId = [client]() -> std::optional<QString> {
        if (!client || !client->session() || !client->session()->hasUserId()) return std::nullopt;
        return client->session()->userId;
    };
    return Services{std::move(userId), &profileHistorySwitch};
}

HistoryViewModel::HistoryViewModel(Services services, UserDefaults& defaults, QObject* parent)
    : QObject(parent), services_(std::move(services)), defaults_(defaults) {
    hydrateFromCache();
}

// Both tests are needed: the generation catches a reset followed by the same user signing in
// again, the id catches a change of user without a reset.
bool HistoryViewModel::stillCurrent(const std::optional<QString>& user, quint64 generation) const {
    return generation == generation_ && services_.currentUserId() == user;
}

void HistoryViewModel::hydrateFromCache() {
    const auto user = services_.currentUserId();
    if (!user) return;
    auto snapshot = HistoryFeedCache::load(*user, defaults_);
    if (!snapshot) return;
    cacheUserId_ = user;
    setHistoryEnabled(snapshot->historyEnabled);
    setItems(std::move(snapshot->items));
}

void HistoryViewModel::forgetOtherUsersList(const std::optional<QString>& user) {
    // Without an owner there is no list to forget. An absent user differs from a known owner, so a
    // load while signed out empties the model too.
    if (!cacheUserId_ || cacheUserId_ == user) return;
    forget();
    hydrateFromCache();
}

void HistoryViewModel::forget() {
    // Outdates the operations still waiting, whose stillCurrent check then fails.
    ++generation_;
    cacheUserId_.reset();
    setItems({});
    setHistoryEnabled(std::nullopt);
    setInlineError(std::nullopt);
    setExpandedId(std::nullopt);
    setLoading(false);
}

// After a reset, a newer load may already have raised the flag, and the old one must not lower it.
void HistoryViewModel::endDroppedLoad(quint64 generation) {
    // A reset already ended it; otherwise the user changed while it ran.
    if (generation == generation_ && isLoading_) setLoading(false);
}

QCoro::Task<> HistoryViewModel::load(CancelToken cancel) {
    QPointer<HistoryViewModel> self(this);
    const auto user = services_.currentUserId();
    forgetOtherUsersList(user);
    // Read after forgetOtherUsersList, which may raise the generation; an earlier reading would
    // make this load drop its own results.
    const quint64 generation = generation_;
    if (items_.isEmpty() && !historyEnabled_) setLoading(true);
    setInlineError(std::nullopt);

    auto enabled = co_await services_.historyEnabled(cancel);
    if (!self) co_return;
    if (!stillCurrent(user, generation)) {
        endDroppedLoad(generation);
        co_return;
    }
    if (!enabled) {
        // A list already on screen, perhaps from the snapshot, stays up without an error; the
        // message appears only when there is nothing else to show.
        if (items_.isEmpty()) setInlineError(enabled.error());
        setLoading(false);
        co_return;
    }
    setHistoryEnabled(*enabled);
    if (!*enabled) {
        // The empty list is saved along with the switch, so the next launch starts with history
        // off and without the old items.
        setItems({});
        persistCache();
        setLoading(false);
        co_return;
    }

    auto listed = co_await HistoryClient::list(cancel);
    if (!self) co_return;
    if (!stillCurrent(user, generation)) {
        endDroppedLoad(generation);
        co_return;
    }
    if (listed) {
        setItems(std::move(*listed));
        persistCache();
    } else if (items_.isEmpty()) {
        setInlineError(listed.error().userText());
    }
    setLoading(false);
}

QCoro::Task<> HistoryViewModel::deleteItem(QString id) {
    QPointer<HistoryViewModel> self(this);
    const auto user = services_.currentUserId();
    const quint64 generation = generation_;
    auto deleted = co_await HistoryClient::deleteItem(id);
    if (!self || !stillCurrent(user, generation)) co_return;
    if (!deleted) {
        setInlineError(deleted.error().userText());
        co_return;
    }
    // Starts from the list as it is now, because a load may have replaced it during the wait.
    QList<HistoryClient::Item> kept = items_;
    kept.removeIf([&](const auto& item) { return item.id == id; });
    setItems(std::move(kept));
    persistCache();
}

QCoro::Task<> HistoryViewModel::clearAll() {
    QPointer<HistoryViewModel> self(this);
    const auto user = services_.currentUserId();
    const quint64 generation = generation_;
    auto cleared = co_await HistoryClient::deleteAll();
    if (!self || !stillCurrent(user, generation)) co_return;
    if (!cleared) {
        setInlineError(cleared.error().userText());
        co_return;
    }
    setItems({});
    persistCache();
}

void HistoryViewModel::reset() {
    // Must come before forget(), which clears the id that names the snapshot to remove.
    HistoryFeedCache::clear(cacheUserId_, defaults_);
    forget();
}

void HistoryViewModel::persistCache() {
    const auto user = services_.currentUserId();
    if (!user) return;
    cacheUserId_ = user;
    // While the switch is unknown nothing is written, because a snapshot needs a value for it.
    if (historyEnabled_) HistoryFeedCache::save(*user, {*historyEnabled_, items_}, defaults_);
}

void HistoryViewModel::setItems(QList<HistoryClient::Item> items) {
    items_ = std::move(items);
    Q_EMIT itemsChanged();
}

void HistoryViewModel::setLoading(bool value) {
    isLoading_ = value;
    Q_EMIT isLoadingChanged();
}

void HistoryViewModel::setHistoryEnabled(std::optional<bool> value) {
    historyEnabled_ = value;
    Q_EMIT historyEnabledChanged();
}

void HistoryViewModel::setInlineError(std::optional<QString> value) {
    inlineError_ = std::move(value);
    Q_EMIT inlineErrorChanged();
}

void HistoryViewModel::setExpandedId(std::optional<QString> id) {
    expandedId_ = std::move(id);
    Q_EMIT expandedIdChanged();
}

}  // namespace corvane
