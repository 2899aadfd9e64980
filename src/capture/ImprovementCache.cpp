/*
 * Keeps improvement results in a SQLite table, keyed by a hash of the request and valid for a
 * limited time. The calling side holds a list of hashes and times, which answers misses without
 * the disk once prepare() has loaded it; payloads are read and written by jobs on one queue. Jobs
 * run in the order they were queued, so methods update the list first and queue the matching job
 * after it. The jobs share the worker state and hand errors back as text, to be logged on the
 * calling side. A failing database costs a cached answer, not the request: the lookup just returns
 * nothing.
 */
#include "capture/ImprovementCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "account/AuthClient.h"
#include "core/PrivateFolder.h"
#include "core/Scheduler.h"

namespace corvane {

namespace {

const QString kCreateTable = QStringLiteral(
    "    create table if not exists cache (\n"
    "        hash text primary key,\n"
    "        payload blob not null,\n"
    "        cached_at real not null\n"
    "    )");
// Lets the pruning below walk the rows from the oldest without sorting the table.
const QString kCreateIndex = QStringLiteral("create index if not exists cache_cached_at on cache(cached_at)");
const QString kSelectStored = QStringLiteral("select hash, cached_at from cache");
const QString kSelect = QStringLiteral("select payload, cached_at from cache where hash = ?");
const QString kInsert = QStringLiteral(
    "    insert or replace into cache (hash, payload, cached_at)\n"
    "    values (?, ?, ?)");
// With 502 rows and a limit of 500, the two oldest go. The max(0, ...) matters: SQLite reads a
// negative limit as no limit, so 3 rows under a limit of 500 would give -497 and delete
// everything.
const QString kPrune = QStringLiteral(
    "    delete from cache where hash in (\n"
    "        select hash from cache\n"
    "        order by cached_at asc\n"
    "        limit max(0, (select count(*) from cache) - ?)\n"
    "    )");

}  // namespace

// State that lives on the worker thread: the connection, opened on first use.
struct ImprovementCache::Worker {
    QString path;
    std::unique_ptr<SqliteDatabase> db;

    std::expected<SqliteDatabase*, DatabaseError> database() {
        if (db) return db.get();
        auto opened = SqliteDatabase::open(path);
        if (!opened) return std::unexpected(opened.error());
        // A cache can lose its newest rows on power loss; it must not cost an fsync per answer.
        if (auto r = (*opened)->execute(QStringLiteral("pragma journal_mode = wal")); !r) return std::unexpected(r.error());
        if (auto r = (*opened)->execute(QStringLiteral("pragma synchronous = normal")); !r) return std::unexpected(r.error());
        auto schema = (*opened)->write([](SqliteDatabase& d) -> std::expected<void, DatabaseError> {
            if (auto r = d.execute(kCreateTable); !r) return r;
            return d.execute(kCreateIndex);
        });
        if (!schema) return std::unexpected(schema.error());
        db = std::move(*opened);
        return db.get();
    }
};

// Never deleted, so its destructor does not run when the process exits.
ImprovementCache& ImprovementCache::shared() {
    static auto* cache = new ImprovementCache;
    return *cache;
}

QString ImprovementCache::defaultPath() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base + QStringLiteral("/Corvane/improve-cache.sqlite");
}

ImprovementCache::ImprovementCache(std::optional<QString> dbPath, int maxEntries, double ttl)
    : dbPath_(dbPath.value_or(defaultPath())), maxEntries_(maxEntries), ttl_(ttl), worker_(std::make_shared<Worker>()), notices_(std::make_unique<QObject>()) {
    // Set before any job is queued; from then on the worker state is touched only by jobs.
    worker_->path = dbPath_;
    // Only the default location gets its folder made here; a path chosen by the caller is taken as
    // it is.
    if (!dbPath) makePrivateFolder(QFileInfo(dbPath_).absolutePath());  // failures show up when opening
}

ImprovementCache::~ImprovementCache() {
    // The link goes first, so that no account change starts a clear on an object being torn down.
    // The queue is drained while the members still exist, because the jobs of store() use `this`.
    QObject::disconnect(accountLink_);
    queue_.drain();
}

void ImprovementCache::clearWhenAccountChanges(AuthClient& auth) {
    // A second call replaces the earlier link instead of clearing twice per change. The connection
    // ends by itself when `auth` goes; the destructor covers the case where the cache goes first.
    QObject::disconnect(accountLink_);
    accountLink_ = QObject::connect(&auth, &AuthClient::accountChanged, &auth, [this] {
        log_.info(QStringLiteral("Signed-in account changed; clearing cached improvements"));
        // The task starts at once, so its clear is queued ahead of anything asked later.
        clear();
    });
}

QString ImprovementCache::keyText(const QString& text, const AttachmentList& attachments,
                                  const std::optional<QString>& transformInstruction,
                                  const std::optional<QString>& customInstructions, ModelTier tier) {
    // The tier is part of the key, so an answer from one model is not returned for another. A
    // transform takes precedence over the custom instructions: when both are given, only the
    // transform counts, and editing the custom instructions leaves those entries valid.
    QString key = QStringLiteral("[model: ") + tier.rawValue() + QStringLiteral("]\n");
    if (transformInstruction && !transformInstruction->isEmpty())
        key += QStringLiteral("[transform: ") + *transformInstruction + QStringLiteral("]\n\n");
    else if (customInstructions && !customInstructions->isEmpty())
        key += QStringLiteral("[memory: ") + *customInstructions + QStringLiteral("]\n\n");
    key += text;
    if (!attachments.isEmpty()) {
        QStringList parts;
        // Attachments enter in list order by kind and name, a missing name as empty text, so the
        // same files in another order make another key.
        for (const auto& a : attachments) parts << a.kind + QLatin1Char(':') + a.filename.value_or(QString());
        key += QStringLiteral("\n\n[attachments: ") + parts.join(QLatin1Char('|')) + QLatin1Char(']');
    }
    return key;
}

QString ImprovementCache::hashKey(const QString& key) {
    // Trimming lets texts that differ only in trailing blanks share an entry; with attachments the
    // key ends in their bracket, and trailing blanks of the text do count. The digest gives the
    // primary key a fixed length of 64 characters, however long the text is.
    const QByteArray digest = QCryptographicHash::hash(key.trimmed().toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex());
}

void ImprovementCache::remember(const QString& hash, double cachedAt) {
    // For a hash already in the list this only renews the time, so the size does not grow.
    stored_.insert(hash, cachedAt);
    // The database drops its oldest rows beyond the limit; so does this list.
    while (stored_.size() > maxEntries_) {
        // A plain scan for the smallest time: with a limit of 3 and the times 10, 20 and 30,
        // adding 40 drops 10.
        auto oldest = stored_.begin();
        for (auto it = stored_.begin(); it != stored_.end(); ++it)
            if (it.value() < oldest.value()) oldest = it;
        stored_.erase(oldest);
    }
}

QCoro::Task<std::optional<ImprovementResult>> ImprovementCache::get(QString key) {
    const QString hash = hashKey(key);
    const double now = Scheduler::current().wallTime();
    const double ttl = ttl_;
    // Only a loaded list can prove that an entry is missing. Before that, the question has to go
    // to the database.
    if (known_) {
        const auto it = stored_.constFind(hash);
        if (it == stored_.constEnd()) co_return std::nullopt;
        // An age equal to the limit still counts as fresh. The expired row stays in the table
        // until a new answer replaces it or pruning or a clear removes it.
        if (now - it.value() > ttl) {
            log_.debug(QStringLiteral("cache miss (TTL expired)"));
            co_return std::nullopt;
        }
    }
    // The job holds its own reference to the worker state and copies of the values it needs, so it
    // does not touch the cache object from the worker thread.
    auto worker = worker_;
    // Outcome: a result, or nothing with an optional log line (level, text).
    struct Outcome {
        std::optional<ImprovementResult> result;
        QString debugLine;
        QString errorLine;
    };
    // (g++ 12 mishandles temporaries inside co_await expressions: build the job first.)
    auto job = [worker, hash, now, ttl]() -> Outcome {
        auto db = worker->database();
        if (!db) return {std::nullopt, {}, db.error().description()};
        auto row = (*db)->read<std::optional<SqlRow>>([&](SqliteDatabase& d) { return d.fetchOne(kSelect, {hash}); });
        if (!row) return {std::nullopt, {}, row.error().description()};
        // No row is an ordinary miss, and nothing is logged for it.
        if (!*row) return {};
        auto payload = (*row)->bytes(QStringLiteral("payload"));
        if (!payload) return {std::nullopt, {}, payload.error().description()};
        auto cachedAt = (*row)->real(QStringLiteral("cached_at"));
        if (!cachedAt) return {std::nullopt, {}, cachedAt.error().description()};
        // Checked again on the row's own time, since the check above is skipped while the list is
        // not loaded.
        if (now - *cachedAt > ttl) return {std::nullopt, QStringLiteral("cache miss (TTL expired)"), {}};
        // A payload that cannot be parsed is logged and treated as a miss; the next answer stored
        // under this hash overwrites it.
        auto result = ImprovementResult::fromJsonBytes(*payload);
        if (!result) return {std::nullopt, {}, result.error().description};
        return {*result, {}, {}};
    };
    const Outcome outcome = co_await queue_.run(std::move(job));
    if (!outcome.debugLine.isEmpty()) log_.debug(outcome.debugLine);
    if (!outcome.errorLine.isEmpty()) log_.error(QStringLiteral("cache get failed: %1").arg(outcome.errorLine));
    co_return outcome.result;
}

// Does its work in two halves: the list is updated now, on the calling thread, and the database
// write is left to the returned job. The caller must queue that job at once, or a lookup could
// reach the worker ahead of the write.
std::function<QString()> ImprovementCache::storeJob(ImprovementResult result, const QString& key) {
    const QString hash = hashKey(key);
    // One time for both the list and the row, so that they expire together and agree on which
    // entry is oldest.
    const double now = Scheduler::current().wallTime();
    const qint64 maxEntries = maxEntries_;
    // Once loaded, the list holds every row of the database up to the limit:
    // while it is under the limit, the database holds no row to drop.
    const bool mayOverflow = !known_ || stored_.size() >= maxEntries_;
    // Known at once, so a lookup made right after goes to the worker, queued behind this write.
    remember(hash, now);
    auto worker = worker_;
    return [worker, hash, now, maxEntries, result = std::move(result), mayOverflow]() -> QString {
        auto db = worker->database();
        if (!db) return db.error().description();
        const QByteArray payload = result.toJsonBytes();
        auto written = (*db)->write([&](SqliteDatabase& d) -> std::expected<void, DatabaseError> {
            if (auto r = d.execute(kInsert, {hash, payload, now}); !r) return r;
            // The flag was computed before this entry joined the list. With a limit of 500, a
            // loaded list of 499 means at most 500 rows after the insert, so the count is skipped;
            // at 500 there may now be 501, and the oldest must go.
            if (!mayOverflow) return {};
            return d.execute(kPrune, {maxEntries});
        });
        // Empty text stands for success; put() and store() both test for it.
        return written ? QString() : written.error().description();
    };
}

void ImprovementCache::reportWriteFailure(const QString& error) {
    log_.error(QStringLiteral("cache put failed: %1").arg(error));
    if (writeFailureHandler_) writeFailureHandler_();
}

QCoro::Task<> ImprovementCache::put(ImprovementResult result, QString key) {
    // Runs before the task first waits, so the list already knows the entry when put() returns its
    // task.
    auto job = storeJob(std::move(result), key);
    const QString error = co_await queue_.run(std::move(job));
    if (!error.isEmpty()) reportWriteFailure(error);
}

void ImprovementCache::store(ImprovementResult result, const QString& key) {
    // The job of store() runs on the worker, but the failure handler belongs to the calling side.
    // The queued call carries the error to the thread of `notices`, and a call still undelivered
    // when that object is destroyed is dropped with it.
    QObject* notices = notices_.get();
    queue_.post([this, notices, job = storeJob(std::move(result), key)] {
        const QString error = job();
        if (!error.isEmpty()) QMetaObject::invokeMethod(notices, [this, error] { reportWriteFailure(error); }, Qt::QueuedConnection);
    });
}

// Loads the hash and time of each row, without the payloads. If that fails, known_ stays as it
// was, and on a first load lookups go on asking the database.
QCoro::Task<> ImprovementCache::prepare() {
    auto worker = worker_;
    struct Outcome {
        std::vector<std::pair<QString, double>> stored;
        QString error;
    };
    auto job = [worker]() -> Outcome {
        auto db = worker->database();
        if (!db) return {{}, db.error().description()};
        auto rows = (*db)->read<std::vector<SqlRow>>([](SqliteDatabase& d) { return d.fetchAll(kSelectStored); });
        if (!rows) return {{}, rows.error().description()};
        Outcome out;
        for (const SqlRow& row : *rows) {
            auto hash = row.text(QStringLiteral("hash"));
            auto cachedAt = row.real(QStringLiteral("cached_at"));
            // One unreadable row fails the whole load: a partial list taken for complete would
            // turn stored answers into misses.
            if (!hash || !cachedAt) return {{}, (!hash ? hash.error() : cachedAt.error()).description()};
            out.stored.emplace_back(*hash, *cachedAt);
        }
        return out;
    };
    // Noted before waiting, to be compared after. If it is 2 here and a clear makes it 3
    // meanwhile, the rows read are already gone from the table and must not return to the list.
    const quint64 clears = clears_;
    const Outcome outcome = co_await queue_.run(std::move(job));
    if (!outcome.error.isEmpty()) {
        log_.error(QStringLiteral("cache open failed: %1").arg(outcome.error));
        co_return;
    }
    // A clear asked meanwhile ran after this read: only what was stored since counts.
    if (clears == clears_) {
        // An entry already in the list comes from a write made during the wait, so its time is
        // newer than the one read and is kept.
        for (const auto& [hash, cachedAt] : outcome.stored)
            if (!stored_.contains(hash)) remember(hash, cachedAt);
    }
    // Holds after an intervening clear as well: the table was emptied, and whatever was stored
    // since is in the list.
    known_ = true;
}

QCoro::Task<> ImprovementCache::releaseMemory() {
    auto worker = worker_;
    // Never opens the database just to empty its cache.
    auto job = [worker] {
        // Tested inside the job, because the connection belongs to the worker thread.
        if (worker->db) worker->db->releaseCachedPages();
    };
    co_await queue_.run(std::move(job));
}

QCoro::Task<> ImprovementCache::clear() {
    // Done before the job is queued: with a loaded list, lookups miss from this moment on, and a
    // prepare() still waiting sees the changed counter and discards its rows.
    stored_.clear();
    ++clears_;
    auto worker = worker_;
    auto job = [worker]() -> QString {
        auto db = worker->database();
        if (!db) return db.error().description();
        // Cleared answers must not stay readable on disk: freed pages are
        // overwritten, and the write-ahead log is folded in and emptied.
        auto r = (*db)->execute(QStringLiteral("pragma secure_delete = on"));
        // The outcome stays in `r` while secure_delete is switched off again, which happens after
        // a failed delete too, since later jobs use the same connection.
        if (r) r = (*db)->write([](SqliteDatabase& d) { return d.execute(QStringLiteral("delete from cache")); });
        (*db)->execute(QStringLiteral("pragma secure_delete = off"));
        // Follows the delete, outside its write, so that the log being folded in already contains
        // it.
        if (r) r = (*db)->execute(QStringLiteral("pragma wal_checkpoint(truncate)"));
        return r ? QString() : r.error().description();
    };
    const QString error = co_await queue_.run(std::move(job));
    if (!error.isEmpty()) log_.error(QStringLiteral("cache clear failed: %1").arg(error));
}

}  // namespace corvane
