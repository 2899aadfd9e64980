#pragma once

#include <QByteArray>
#include <QCoroFuture>
#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace corvane {

struct DatabaseError {
    int code = 0;
    QString message;
    QString description() const;
};

using SqlValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;

// One row of a result, columns by name.
class SqlRow {
public:
    void set(const QString& column, SqlValue value) { columns_.insert(column, std::move(value)); }
    std::expected<QByteArray, DatabaseError> bytes(const QString& column) const;
    std::expected<double, DatabaseError> real(const QString& column) const;
    std::expected<QString, DatabaseError> text(const QString& column) const;

private:
    QHash<QString, SqlValue> columns_;
};

// A synchronous SQLite connection. Not thread-safe: use it from one thread at a
// time (DatabaseQueue serialises every access).
class SqliteDatabase {
public:
    // Opens (creating when missing, with owner-only permissions) the file.
    static std::expected<std::unique_ptr<SqliteDatabase>, DatabaseError> open(const QString& path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    std::expected<void, DatabaseError> execute(const QString& sql, const std::vector<SqlValue>& args = {});
    std::expected<std::optional<SqlRow>, DatabaseError> fetchOne(const QString& sql, const std::vector<SqlValue>& args = {});
    std::expected<std::vector<SqlRow>, DatabaseError> fetchAll(const QString& sql, const std::vector<SqlValue>& args = {});
    std::expected<qint64, DatabaseError> scalarInteger(const QString& sql, const std::vector<SqlValue>& args = {});

    // Runs `body` inside one write transaction: committed when it succeeds,
    // rolled back when it returns an error.
    std::expected<void, DatabaseError> write(const std::function<std::expected<void, DatabaseError>(SqliteDatabase&)>& body);
    // Gives back the memory of the pages it holds in its cache (they are
    // read from the file again when next needed); none while a transaction
    // holds them.
    void releaseCachedPages();
    // What the connection's page cache holds now, in bytes.
    qint64 cachedPageBytes() const;

    // Runs `body` inside a read-only transaction.
    template <typename T>
    std::expected<T, DatabaseError> read(const std::function<std::expected<T, DatabaseError>(SqliteDatabase&)>& body) {
        if (auto r = beginRead(); !r) return std::unexpected(r.error());
        auto result = body(*this);
        endRead();
        return result;
    }

private:
    // A statement of a text with its values bound, ready to step: the one made
    // for the same text before when there is one (reset when done with), else
    // a new one.
    class Statement;

    explicit SqliteDatabase(sqlite3* db) : db_(db) {}
    std::expected<void, DatabaseError> beginRead();
    void endRead();
    DatabaseError lastError(int code) const;

    sqlite3* db_;
    // Statements kept for reuse, by their text: every statement of this code
    // is a fixed text, so the same few are made once instead of on every use.
    QHash<QString, sqlite3_stmt*> statements_;
};

// A serial executor for database work: every job runs on one private thread,
// one at a time, and the awaiting coroutine resumes on its own thread.
class DatabaseQueue {
public:
    DatabaseQueue();
    ~DatabaseQueue();

    template <typename F>
    auto run(F fn) -> QCoro::Task<std::invoke_result_t<F>> {
        co_return co_await QtConcurrent::run(&pool_, std::move(fn));
    }

    // Queues a job nobody waits for; it runs in turn with every other job.
    void post(std::function<void()> fn) { pool_.start(std::move(fn)); }

    // Blocks until every queued job has finished.
    void drain();

private:
    QThreadPool pool_;
};

}  // namespace corvane
