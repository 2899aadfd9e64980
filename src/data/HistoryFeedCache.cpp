/*
 * Stores a user's history switch and items as one compact JSON value in UserDefaults and reads it
 * back. Saving, loading and clearing all build the entry's name through key(), so they address the
 * same entry for a given user id. The items use the service's own encoding from HistoryClient,
 * which makes its strict decoding rules apply to stored data too.
 */
#include "data/HistoryFeedCache.h"

#include <QJsonArray>

#include "account/AuthClient.h"
#include "account/SessionKeychain.h"
#include "core/UserDefaults.h"

namespace corvane::HistoryFeedCache {

using namespace Qt::StringLiterals;

QByteArray Snapshot::toJson() const {
    QJsonArray list;
    for (const auto& item : items) list.append(item.toJson());
    return json::compact(QJsonObject{{u"historyEnabled"_s, historyEnabled}, {u"items"_s, list}});
}

json::Decoded<Snapshot> Snapshot::fromJson(const QByteArray& bytes) {
    auto obj = json::parseObject(bytes);
    if (!obj) return std::unexpected(obj.error());
    auto enabled = json::requireBool(*obj, "historyEnabled"_L1);
    if (!enabled) return std::unexpected(enabled.error());
    auto array = json::requireArray(*obj, "items"_L1);
    if (!array) return std::unexpected(array.error());
    Snapshot snapshot{*enabled, {}};
    // One item that does not decode rejects the whole snapshot, so a shortened list is not passed
    // off as the full one.
    for (const auto& value : *array) {
        if (!value.isObject()) return std::unexpected(json::DecodeError{u"Expected an object in \"items\"."_s});
        auto item = HistoryClient::Item::fromJson(value.toObject());
        if (!item) return std::unexpected(item.error());
        snapshot.items.append(std::move(*item));
    }
    return snapshot;
}

QString key(const QString& userId) { return u"Corvane.historyFeedCache.v1."_s + userId; }

// A published session without a user id does not end the search; the keychain's last known session
// is tried next.
std::optional<QString> currentUserId() {
    const auto& session = AuthClient::shared().session();
    if (session && session->hasUserId()) return session->userId;
    // What the keychain last said, without waiting for it.
    if (const auto& stored = SessionKeychain::standard().lastKnown(); stored && stored->hasUserId()) return stored->userId;
    return std::nullopt;
}

std::optional<Snapshot> load(const QString& userId, UserDefaults& defaults) {
    const auto bytes = defaults.data(key(userId));
    if (!bytes) return std::nullopt;
    auto snapshot = Snapshot::fromJson(*bytes);
    // The decoding error is dropped, and callers see the same result as for a user with nothing
    // stored.
    if (!snapshot) return std::nullopt;
    return std::move(*snapshot);
}

void save(const QString& userId, const Snapshot& snapshot, UserDefaults& defaults) {
    defaults.setData(key(userId), snapshot.toJson());
}

void clear(const std::optional<QString>& userId, UserDefaults& defaults) {
    if (userId) defaults.remove(key(*userId));
}

}  // namespace corvane::HistoryFeedCache
