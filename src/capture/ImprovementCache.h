#pragma once

#include <QCoroTask>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "account/ModelTier.h"
#include "capture/AttachmentReference.h"
#include "capture/ImprovementResult.h"
#include "core/Log.h"
#include "core/SqliteDatabase.h"

namespace corvane {

class AuthClient;

// Improve answers on disk for a day, keyed by a hash of what decides them.
// All SQLite work runs on one private worker thread, one call at a time;
// a failing cache never fails an improvement (errors are logged and read as
// a miss or a store that did not happen).
//
// Once prepared, the cache also knows on the calling thread which keys it
// holds and when each was stored, so a lookup of a key it does not hold (or
// holds past its time) is answered at once, without waiting for the worker.
class ImprovementCache {
public:
    static ImprovementCache& shared();
    static QString defaultPath();

    explicit ImprovementCache(std::optional<QString> dbPath = std::nullopt, int maxEntries = 200, double ttl = 86400.0);
    ~ImprovementCache();

    QCoro::Task<std::optional<ImprovementResult>> get(QString key);
    // Stores an answer and finishes once it is written (or failed).
    QCoro::Task<> put(ImprovementResult result, QString key);
    // The same store for a caller that does not wait for it: it is queued and
    // this returns at once; a lookup made afterwards is queued behind it. A
    // failed write is still logged and reported, on this thread.
    void store(ImprovementResult result, const QString& key);
    // Opens the database on the worker thread ahead of the first lookup and
    // learns which keys it holds.
    QCoro::Task<> prepare();
    // Lets go of the database's page cache while the app rests; the next
    // lookup reads what it needs from the file again. Finishes once done.
    QCoro::Task<> releaseMemory();
    // Removes every row (used when the signed-in user changes).
    QCoro::Task<> clear();
    // Empties the cache whenever the signed-in account changes (sign-out, or
    // another user signing in), so no account is served answers cached for
    // another. The clear is queued before any later read or write.
    void clearWhenAccountChanges(AuthClient& auth);
    // Called after an answer could not be written (the disk is full, the
    // folder read-only); the cache itself carries on.
    void setWriteFailureHandler(std::function<void()> handler) { writeFailureHandler_ = std::move(handler); }

    // The key text of one improve call (source app, URL and title are not part of it).
    static QString keyText(const QString& text, const AttachmentList& attachments,
                           const std::optional<QString>& transformInstruction,
                           const std::optional<QString>& customInstructions, ModelTier tier);
    // SHA-256 of the trimmed key text's UTF-8, as 64 lower-case hex digits.
    static QString hashKey(const QString& key);

    QString dbPath() const { return dbPath_; }
    int maxEntries() const { return maxEntries_; }
    double ttl() const { return ttl_; }

private:
    struct Worker;

    void remember(const QString& hash, double cachedAt);
    // The worker's half of a store (it returns the failure, or nothing);
    // what the calling thread must know of it is learned at once.
    std::function<QString()> storeJob(ImprovementResult result, const QString& key);
    void reportWriteFailure(const QString& error);

    Log log_{"improve-cache"};
    QString dbPath_;
    int maxEntries_;
    double ttl_;
    std::shared_ptr<Worker> worker_;
    // Receives the failures of stores nobody waits for; it outlives the
    // queue, whose destructor lets the last jobs finish.
    std::unique_ptr<QObject> notices_;
    DatabaseQueue queue_;
    // Hash -> stored at, of every row the database may hold; kept on the
    // calling thread. Only trusted for misses once `known_` was loaded.
    QHash<QString, double> stored_;
    bool known_ = false;
    quint64 clears_ = 0;
    QMetaObject::Connection accountLink_;
    std::function<void()> writeFailureHandler_;
};

}  // namespace corvane
