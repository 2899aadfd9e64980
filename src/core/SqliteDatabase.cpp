/*
 * Wraps one SQLite connection: it opens the file, runs SQL with bound values and copies results
 * out, so nothing returned points into SQLite's memory. Each query goes through a Statement, which
 * reuses or prepares compiled SQL, binds the arguments and cleans up when it goes out of scope.
 * The connection is opened without SQLite's own mutex, so calls on it must not overlap between
 * threads; the queue's pool has a single thread and runs its work one piece at a time. Failures
 * come back as values.
 */
#include "core/SqliteDatabase.h"

#include <QFile>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace corvane {

QString DatabaseError::description() const {
    return QStringLiteral("SQLite error %1: %2").arg(code).arg(message);
}

namespace {

DatabaseError columnError(const QString& column, const char* what) {
    return {SQLITE_MISMATCH, QStringLiteral("column \"%1\" is not %2").arg(column, QLatin1String(what))};
}

}  // namespace

// Text is accepted too and comes back as UTF-8; numbers and null are a mismatch.
std::expected<QByteArray, DatabaseError> SqlRow::bytes(const QString& column) const {
    auto it = columns_.constFind(column);
    if (it == columns_.constEnd()) return std::unexpected(DatabaseError{SQLITE_RANGE, QStringLiteral("no column \"%1\"").arg(column)});
    if (auto* b = std::get_if<QByteArray>(&*it)) return *b;
    if (auto* s = std::get_if<QString>(&*it)) return s->toUtf8();
    return std::unexpected(columnError(column, "bytes"));
}

// Integers are accepted as well, since an expression or an untyped column can yield 3 rather than
// 3.0.
std::expected<double, DatabaseError> SqlRow::real(const QString& column) const {
    auto it = columns_.constFind(column);
    if (it == columns_.constEnd()) return std::unexpected(DatabaseError{SQLITE_RANGE, QStringLiteral("no column \"%1\"").arg(column)});
    if (auto* d = std::get_if<double>(&*it)) return *d;
    if (auto* i = std::get_if<qint64>(&*it)) return double(*i);
    return std::unexpected(columnError(column, "a number"));
}

std::expected<QString, DatabaseError> SqlRow::text(const QString& column) const {
    auto it = columns_.constFind(column);
    if (it == columns_.constEnd()) return std::unexpected(DatabaseError{SQLITE_RANGE, QStringLiteral("no column \"%1\"").arg(column)});
    if (auto* s = std::get_if<QString>(&*it)) return *s;
    return std::unexpected(columnError(column, "text"));
}

std::expected<std::unique_ptr<SqliteDatabase>, DatabaseError> SqliteDatabase::open(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // Create the file ourselves so it is never readable by others.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(DatabaseError{SQLITE_CANTOPEN, QStringLiteral("unable to open database file")});
    ::close(fd);

    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can hand back a connection even when opening fails. Its message is copied before
        // the close frees it, and closing a null handle does nothing.
        DatabaseError err{rc, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc))};
        sqlite3_close(db);
        return std::unexpected(err);
    }
    // A call that meets another connection's lock retries for up to two seconds before failing as
    // busy.
    sqlite3_busy_timeout(db, 2000);
    return std::unique_ptr<SqliteDatabase>(new SqliteDatabase(db));
}

SqliteDatabase::~SqliteDatabase() {
    // The kept statements go first, because sqlite3_close refuses to close a connection that still
    // has unfinalized ones.
    for (sqlite3_stmt* stmt : std::as_const(statements_)) sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

void SqliteDatabase::releaseCachedPages() { sqlite3_db_release_memory(db_); }

qint64 SqliteDatabase::cachedPageBytes() const {
    int current = 0;
    int highest = 0;
    if (sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_USED, &current, &highest, 0) != SQLITE_OK) return 0;
    return current;
}

DatabaseError SqliteDatabase::lastError(int code) const {
    return {code, QString::fromUtf8(sqlite3_errmsg(db_))};
}

namespace {

// More than this many different texts are not kept (each kept statement
// holds its compiled program).
constexpr qsizetype maxKeptStatements = 32;

// Parameters are numbered from 1. The first failure stops the binding, including the range error
// for more values than placeholders; placeholders without a value read as NULL.
int bindAll(sqlite3_stmt* stmt, const std::vector<SqlValue>& args) {
    int index = 1;
    for (const auto& arg : args) {
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::monostate>(arg)) {
            rc = sqlite3_bind_null(stmt, index);
        } else if (auto* i = std::get_if<qint64>(&arg)) {
            rc = sqlite3_bind_int64(stmt, index, *i);
        } else if (auto* d = std::get_if<double>(&arg)) {
            rc = sqlite3_bind_double(stmt, index, *d);
        } else if (auto* s = std::get_if<QString>(&arg)) {
            const QByteArray utf8 = s->toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because utf8 is
            // gone at the end of this block, before the statement is stepped.
            rc = sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        } else if (auto* b = std::get_if<QByteArray>(&arg)) {
            rc = sqlite3_bind_blob(stmt, index, b->constData(), int(b->size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) return rc;
        ++index;
    }
    return SQLITE_OK;
}

}  // namespace

// Holds a compiled statement for the length of one query. Statements are kept by their exact SQL
// text, so values belong in args: written into the text, each would take up a place of its own.
// Two live objects with the same text would share one sqlite3_stmt and disturb each other, so each
// query must finish before its text is run again.
class SqliteDatabase::Statement {
public:
    Statement(SqliteDatabase& db, const QString& sql, const std::vector<SqlValue>& args) {
        auto& kept = db.statements_;
        if (auto it = kept.constFind(sql); it != kept.constEnd()) {
            stmt_ = *it;
            kept_ = true;
        } else {
            const QByteArray text = sql.toUtf8();
            // Nothing is evicted: once 32 texts are kept, a further one is compiled for this use
            // and finalized afterwards.
            const bool keep = kept.size() < maxKeptStatements;
            // The persistent flag tells SQLite that the statement will be held for long. Only the
            // first statement in the text is compiled; whatever follows it is ignored.
            rc_ = sqlite3_prepare_v3(db.db_, text.constData(), int(text.size()), keep ? SQLITE_PREPARE_PERSISTENT : 0,
                                     &stmt_, nullptr);
            if (rc_ != SQLITE_OK || !stmt_) {
                sqlite3_finalize(stmt_);
                stmt_ = nullptr;
                if (rc_ == SQLITE_OK) rc_ = SQLITE_MISUSE;  // no statement in the text
                return;
            }
            if (keep) {
                kept.insert(sql, stmt_);
                kept_ = true;
            }
        }
        // A kept statement is already stored by now, so a failed bind does not lose it; the
        // destructor still resets it.
        rc_ = bindAll(stmt_, args);
    }
    ~Statement() {
        if (!stmt_) return;
        if (!kept_) {
            sqlite3_finalize(stmt_);
            return;
        }
        // The reset ends the statement's reading (and any transaction it held
        // open); the next use binds its own values.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // SQLITE_OK when ready to step.
    int status() const { return rc_; }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool kept_ = false;
    int rc_ = SQLITE_OK;
};

std::expected<void, DatabaseError> SqliteDatabase::execute(const QString& sql, const std::vector<SqlValue>& args) {
    Statement s(*this, sql, args);
    int rc = s.status();
    if (rc != SQLITE_OK) return std::unexpected(lastError(rc));
    // Rows are stepped over and dropped, because SQL that returns rows is finished only at
    // SQLITE_DONE.
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    }
    // The error is built before s is destroyed, so the message is read ahead of the statement's
    // reset.
    if (rc != SQLITE_DONE) return std::unexpected(lastError(rc));
    return {};
}

namespace {

// Copies the row the statement stands on, as SQLite's text and blob pointers do not outlive the
// next step or reset.
SqlRow currentRow(sqlite3_stmt* stmt) {
    SqlRow row;
    const int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER: row.set(name, qint64(sqlite3_column_int64(stmt, i))); break;
        case SQLITE_FLOAT: row.set(name, sqlite3_column_double(stmt, i)); break;
        case SQLITE_TEXT:
            // Passing the byte count keeps text that contains a zero character whole.
            row.set(name, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)), sqlite3_column_bytes(stmt, i)));
            break;
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, i));
            row.set(name, QByteArray(data, sqlite3_column_bytes(stmt, i)));
            break;
        }
        default: row.set(name, std::monostate{}); break;
        }
    }
    return row;
}

}  // namespace

// No matching row is a success with an empty optional. Further rows are left unread, and the reset
// in the destructor ends the query early.
std::expected<std::optional<SqlRow>, DatabaseError> SqliteDatabase::fetchOne(const QString& sql, const std::vector<SqlValue>& args) {
    Statement s(*this, sql, args);
    int rc = s.status();
    if (rc != SQLITE_OK) return std::unexpected(lastError(rc));
    rc = sqlite3_step(s.get());
    if (rc == SQLITE_DONE) return std::optional<SqlRow>{};
    if (rc != SQLITE_ROW) return std::unexpected(lastError(rc));
    return std::optional<SqlRow>{currentRow(s.get())};
}

std::expected<std::vector<SqlRow>, DatabaseError> SqliteDatabase::fetchAll(const QString& sql, const std::vector<SqlValue>& args) {
    Statement s(*this, sql, args);
    int rc = s.status();
    if (rc != SQLITE_OK) return std::unexpected(lastError(rc));
    std::vector<SqlRow> rows;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) rows.push_back(currentRow(s.get()));
    // The loop also stops on an error, in which case the rows gathered so far are dropped rather
    // than passed off as the full result.
    if (rc != SQLITE_DONE) return std::unexpected(lastError(rc));
    return rows;
}

std::expected<qint64, DatabaseError> SqliteDatabase::scalarInteger(const QString& sql, const std::vector<SqlValue>& args) {
    Statement s(*this, sql, args);
    int rc = s.status();
    if (rc != SQLITE_OK) return std::unexpected(lastError(rc));
    rc = sqlite3_step(s.get());
    // Unlike in fetchOne, no row is an error here. A NULL value, such as MAX over an empty table,
    // reads as 0.
    if (rc != SQLITE_ROW) return std::unexpected(lastError(rc == SQLITE_DONE ? SQLITE_NOTFOUND : rc));
    return qint64(sqlite3_column_int64(s.get(), 0));
}

// Runs body inside one transaction, which commits only if body succeeds. BEGIN IMMEDIATE takes the
// write lock at the start, so waiting for another writer happens before body has done any work.
// SQLite does not nest BEGIN, so body must not call write() or beginRead() itself.
std::expected<void, DatabaseError> SqliteDatabase::write(const std::function<std::expected<void, DatabaseError>(SqliteDatabase&)>& body) {
    if (auto r = execute(QStringLiteral("BEGIN IMMEDIATE")); !r) return r;
    auto result = body(*this);
    if (!result) {
        // The rollback's own result is ignored so that the caller sees why body failed.
        execute(QStringLiteral("ROLLBACK"));
        return result;
    }
    if (auto r = execute(QStringLiteral("COMMIT")); !r) {
        // A COMMIT that fails as busy leaves the transaction open, which would make the next BEGIN
        // fail.
        execute(QStringLiteral("ROLLBACK"));
        return r;
    }
    return {};
}

// Pairs with endRead(). Until then the connection refuses changes and its reads share one
// transaction. A deferred BEGIN takes no lock, so the view of the data is fixed by the first read,
// not by this call.
std::expected<void, DatabaseError> SqliteDatabase::beginRead() {
    if (auto r = execute(QStringLiteral("PRAGMA query_only = 1")); !r) return r;
    if (auto r = execute(QStringLiteral("BEGIN DEFERRED")); !r) {
        // Undone here because a caller whose beginRead() failed has no transaction for endRead()
        // to commit.
        execute(QStringLiteral("PRAGMA query_only = 0"));
        return r;
    }
    return {};
}

void SqliteDatabase::endRead() {
    execute(QStringLiteral("COMMIT"));
    execute(QStringLiteral("PRAGMA query_only = 0"));
}

// One thread keeps the work in sequence, and the negative expiry keeps that thread alive while
// idle.
DatabaseQueue::DatabaseQueue() {
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(-1);
}

DatabaseQueue::~DatabaseQueue() { pool_.waitForDone(); }

// Blocks until queued and running work is done. Called from a task on this pool, it would wait for
// itself.
void DatabaseQueue::drain() { pool_.waitForDone(); }

}  // namespace corvane
