#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/SqliteDatabase.h"

using namespace corvane;

namespace {

const QString kInsert = QStringLiteral("insert into t (k, v) values (?, ?)");
const QString kSelect = QStringLiteral("select v from t where k >= ? order by k");

class SqliteDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = SqliteDatabase::open(path());
        ASSERT_TRUE(opened.has_value());
        db = std::move(*opened);
        ASSERT_TRUE(db->execute(QStringLiteral("pragma journal_mode = wal")));
        ASSERT_TRUE(db->execute(QStringLiteral("create table t (k integer primary key, v text not null)")));
    }
    QString path() const { return dir.path() + QStringLiteral("/t.sqlite"); }

    QTemporaryDir dir;
    std::unique_ptr<SqliteDatabase> db;
};

// Statements run again and again with other values, through failures of
// every kind: each run sees only its own values, and a failed run leaves
// nothing behind for the next.
TEST_F(SqliteDatabaseTest, ARepeatedStatementTakesOnlyItsOwnValues) {
    struct Case {
        std::vector<SqlValue> args;
        bool ok;
    };
    const std::vector<Case> cases = {
        {{qint64(1), QStringLiteral("one")}, true},
        {{qint64(1), QStringLiteral("again")}, false},  // the key is taken
        {{qint64(2), QStringLiteral("two")}, true},
        {{qint64(3)}, false},  // v left unbound is null, whatever the run before bound
        {{qint64(3), std::monostate{}}, false},  // v may not be null
        {{qint64(4), QStringLiteral("four")}, true},
        {{qint64(5), QStringLiteral("five"), QStringLiteral("one too many")}, false},
        {{qint64(5), QStringLiteral("five")}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(db->execute(kInsert, c.args).has_value(), c.ok) << std::get<qint64>(c.args[0]);

    for (const auto& [from, expected] : std::vector<std::pair<qint64, QStringList>>{
             {1, {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("four"), QStringLiteral("five")}},
             {3, {QStringLiteral("four"), QStringLiteral("five")}},
             {6, {}}}) {
        auto rows = db->fetchAll(kSelect, {from});
        ASSERT_TRUE(rows.has_value());
        QStringList values;
        for (const SqlRow& row : *rows) values << row.text(QStringLiteral("v")).value_or(QString());
        EXPECT_EQ(values, expected) << from;
    }
    EXPECT_FALSE(db->execute(QStringLiteral("select * from missing")).has_value());
    EXPECT_FALSE(db->execute(QStringLiteral("   ")).has_value());
    EXPECT_EQ(db->scalarInteger(QStringLiteral("select count(*) from t")).value_or(-1), 4);
}

// A read that stopped at its first row, a failed write and a rolled-back
// transaction hold nothing open: another connection can still write and
// fold the whole log into the database.
TEST_F(SqliteDatabaseTest, NothingStaysOpenAfterAReadAFailureOrARollback) {
    for (qint64 k = 1; k <= 3; ++k) ASSERT_TRUE(db->execute(kInsert, {k, QStringLiteral("v")}));
    auto first = db->read<std::optional<SqlRow>>([](SqliteDatabase& d) { return d.fetchOne(kSelect, {qint64(1)}); });
    ASSERT_TRUE(first.has_value() && first->has_value());
    auto second = db->fetchOne(kSelect, {qint64(2)});
    ASSERT_TRUE(second.has_value() && second->has_value());
    EXPECT_FALSE(db->execute(kInsert, {qint64(1), QStringLiteral("taken")}));
    EXPECT_FALSE(db->write([](SqliteDatabase& d) -> std::expected<void, DatabaseError> {
        if (auto r = d.execute(kInsert, {qint64(9), QStringLiteral("nine")}); !r) return r;
        return d.execute(kInsert, {qint64(9), QStringLiteral("nine again")});
    }));

    auto other = SqliteDatabase::open(path());
    ASSERT_TRUE(other.has_value());
    ASSERT_TRUE((*other)->execute(kInsert, {qint64(10), QStringLiteral("ten")}));
    auto rows = db->fetchAll(kSelect, {qint64(0)});
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->size(), 4u);
    // Its first column says whether a reader kept the log from being folded in.
    auto busy = (*other)->scalarInteger(QStringLiteral("pragma wal_checkpoint(truncate)"));
    EXPECT_EQ(busy.value_or(-1), 0);
}

// Letting go of the cached pages frees them all, the small first block
// included, and the next read takes what it needs from the file again,
// rows written by another connection meanwhile too.
TEST_F(SqliteDatabaseTest, ReleasedPagesAreGoneAndReadAgainFromTheFile) {
    const QString row(2000, QLatin1Char('x'));
    ASSERT_TRUE(db->write([&](SqliteDatabase& d) -> std::expected<void, DatabaseError> {
        for (qint64 k = 1; k <= 60; ++k)
            if (auto r = d.execute(kInsert, {k, row}); !r) return r;
        return {};
    }));
    ASSERT_EQ(db->fetchAll(kSelect, {qint64(0)}).value_or(std::vector<SqlRow>{}).size(), 60u);
    const qint64 filled = db->cachedPageBytes();
    EXPECT_GT(filled, 20 * 4096);

    db->releaseCachedPages();
    // At most the first page and the cache's own bookkeeping stay.
    EXPECT_LT(db->cachedPageBytes(), 2 * 4096) << "before: " << filled;

    auto other = SqliteDatabase::open(path());
    ASSERT_TRUE(other.has_value());
    ASSERT_TRUE((*other)->execute(kInsert, {qint64(61), QStringLiteral("late")}));
    auto rows = db->fetchAll(kSelect, {qint64(60)});
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].text(QStringLiteral("v")).value_or(QString()), row);
    EXPECT_EQ((*rows)[1].text(QStringLiteral("v")).value_or(QString()), QStringLiteral("late"));
}

}  // namespace
