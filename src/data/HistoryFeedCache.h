#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include "core/Json.h"
#include "data/HistoryClient.h"

namespace corvane {

class UserDefaults;

// The per-user snapshot of the history list, so that the list shows at once on
// the next launch before the service has answered. One entry per user under
// "Corvane.historyFeedCache.v1.<user id>", holding the snapshot's JSON bytes.
namespace HistoryFeedCache {

struct Snapshot {
    bool historyEnabled = false;
    QList<HistoryClient::Item> items;

    QByteArray toJson() const;
    // Both keys required.
    static json::Decoded<Snapshot> fromJson(const QByteArray& bytes);

    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

QString key(const QString& userId);

// The signed-in user's id: the published session's, else the stored session's.
std::optional<QString> currentUserId();

// Absent when nothing is stored or it does not decode (the stored value stays).
std::optional<Snapshot> load(const QString& userId, UserDefaults& defaults);
void save(const QString& userId, const Snapshot& snapshot, UserDefaults& defaults);
// Removes the user's snapshot; an absent id does nothing.
void clear(const std::optional<QString>& userId, UserDefaults& defaults);

}  // namespace HistoryFeedCache
}  // namespace corvane
