/*
 * Checks a cache of improvement results kept in an SQLite file: how its keys are built, how long
 * and how many rows are kept, and what happens when the file is damaged or cannot be opened. Cache
 * calls return tasks that the tests either await one by one or leave pending on purpose to check
 * that later calls queue behind them. Time comes from a manual scheduler, so age and order of rows
 * are exact. Separate SQLite connections look at the table directly, because a lookup cannot tell
 * an expired row from a deleted one.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include "FileMode.h"
#include "QtTestSupport.h"
#include "capture/ImprovementCache.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/UserDefaults.h"

using namespace corvane;

namespace {

// Results differ in the prompt alone, so comparing whole results also checks that the other
// fields, the nested explanation included, survive storage.
ImprovementResult result(const QString& prompt) {
    return ImprovementResult{QStringLiteral("writing"), prompt, 0.8, true,
                             Explanation{{ExplanationChange{QStringLiteral("s"), QStringLiteral("w")}}}};
}

// Puts the tier second and gives the rest defaults, so that a test names just the parts of the key
// it is about.
QString key(const QString& text, ModelTier tier = ModelTier::fast, AttachmentList attachments = {},
            std::optional<QString> transform = std::nullopt, std::optional<QString> memory = std::nullopt) {
    return ImprovementCache::keyText(text, attachments, transform, memory, tier);
}

// Counts through a connection of its own, so it sees what the cache has committed, expired rows
// included.
qint64 rowCount(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select count(*) from cache", -1, &st, nullptr);
    sqlite3_step(st);
    const qint64 n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

// Changes the table behind the cache's back, while the cache may have the file open.
void rawExec(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

class ImprovementCacheTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Stands in for the real clock: wall time moves when a test sets it, so rows stored without a
    // step between them have the same time.
    ScopedManualScheduler clock;
    // Inside the test's own temporary folder, so no rows are left from another test.
    QString path() const { return dir.path() + QStringLiteral("/improve-cache.sqlite"); }
};

}  // namespace

// The key starts with the model line and, if there is one, a context line; a blank line then
// separates that context from the text, and another the text from the attachments. Without context
// the text follows the model line directly.
TEST(ImprovementCacheKeyTest, KeyTextLayout) {
    EXPECT_EQ(key(QStringLiteral("hi")), QStringLiteral("[model: fast]\nhi"));
    // Both a transform and a memory are given, but the transform alone appears in the key. An
    // attachment without a name keeps its colon, as in "image:".
    EXPECT_EQ(key(QStringLiteral("hi"), ModelTier::great, {{"image", std::nullopt}, {"file", QStringLiteral("a.pdf")}},
                  QStringLiteral("T"), QStringLiteral("M")),
              QStringLiteral("[model: great]\n[transform: T]\n\nhi\n\n[attachments: image:|file:a.pdf]"));
    // An empty transform counts as none, so the memory takes its place.
    EXPECT_EQ(key(QStringLiteral("hi"), ModelTier::balanced, {}, QString(), QStringLiteral("M")),
              QStringLiteral("[model: balanced]\n[memory: M]\n\nhi"));
    // A pinned digest: a change to the hash or to how the text is encoded before hashing shows up
    // here.
    EXPECT_EQ(ImprovementCache::hashKey(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(ImprovementCacheKeyTest, WhatMakesKeysDiffer) {
    auto h = [](const QString& k) { return ImprovementCache::hashKey(k); };
    // Trailing white space of the text is trimmed away without attachments ...
    EXPECT_EQ(h(key(QStringLiteral("text"))), h(key(QStringLiteral("text \n\n"))));
    // ... but not with attachments, nor at the start of the text.
    const AttachmentList one{{"image", std::nullopt}};
    // The attachments follow the text in the key, so the white space is no longer at its end.
    EXPECT_NE(h(key(QStringLiteral("text"), ModelTier::fast, one)), h(key(QStringLiteral("text \n"), ModelTier::fast, one)));
    EXPECT_NE(h(key(QStringLiteral("text"))), h(key(QStringLiteral(" text"))));
    EXPECT_NE(h(key(QStringLiteral("t"), ModelTier::fast)), h(key(QStringLiteral("t"), ModelTier::great)));
    EXPECT_NE(h(key(QStringLiteral("t"))), h(key(QStringLiteral("t"), ModelTier::fast, {}, QStringLiteral("x"))));
    EXPECT_NE(h(key(QStringLiteral("t"), ModelTier::fast, {}, {}, QStringLiteral("m1"))),
              h(key(QStringLiteral("t"), ModelTier::fast, {}, {}, QStringLiteral("m2"))));
    // The same attachments in another order are another key.
    const AttachmentList ab{{"image", std::nullopt}, {"file", QStringLiteral("a.pdf")}};
    const AttachmentList ba{{"file", QStringLiteral("a.pdf")}, {"image", std::nullopt}};
    EXPECT_NE(h(key(QStringLiteral("t"), ModelTier::fast, ab)), h(key(QStringLiteral("t"), ModelTier::fast, ba)));
}

TEST_F(ImprovementCacheTest, StoresReadsAndCreatesAnOwnerOnlyFile) {
    ImprovementCache cache(path());
    // The first lookup runs against a file with no rows yet and must be a plain miss.
    EXPECT_FALSE(test::await(cache.get(key(QStringLiteral("a")))).has_value());
    test::await(cache.put(result(QStringLiteral("A")), key(QStringLiteral("a"))));
    const auto hit = test::await(cache.get(key(QStringLiteral("a"))));
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(*hit, result(QStringLiteral("A")));
    EXPECT_EQ(test::fileMode(path()), 0600);
}

// Resting between presses: a cache never opened stays unopened (no file
// made for it), and an open one still answers from the file afterwards.
TEST_F(ImprovementCacheTest, ReleasingMemoryKeepsEveryAnswerAndOpensNothing) {
    {
        // Neither prepared nor used before the release, so the release must not be what opens the
        // database.
        ImprovementCache unopened(path());
        test::await(unopened.releaseMemory());
        EXPECT_FALSE(QFile::exists(path()));
    }
    ImprovementCache cache(path());
    test::await(cache.prepare());
    test::await(cache.put(result(QStringLiteral("A")), key(QStringLiteral("a"))));
    // The lookup after this has to find the row although the cache has let go of its memory; the
    // second release checks the same for a store.
    test::await(cache.releaseMemory());
    EXPECT_EQ(test::await(cache.get(key(QStringLiteral("a")))), result(QStringLiteral("A")));
    test::await(cache.releaseMemory());
    test::await(cache.put(result(QStringLiteral("B")), key(QStringLiteral("b"))));
    EXPECT_EQ(test::await(cache.get(key(QStringLiteral("b")))), result(QStringLiteral("B")));
    EXPECT_EQ(rowCount(path()), 2);
}

TEST_F(ImprovementCacheTest, RowsExpireAfterADayButStayInTheTable) {
    ImprovementCache cache(path());
    test::await(cache.put(result(QStringLiteral("A")), key(QStringLiteral("a"))));
    // The limit is inclusive: a row exactly 86400 s old is still a hit, and one millisecond more
    // makes it a miss.
    clock.scheduler.setWallTime(clock.scheduler.wallTime() + 86400.0);
    EXPECT_TRUE(test::await(cache.get(key(QStringLiteral("a")))).has_value());
    LogCapture logs;
    clock.scheduler.setWallTime(clock.scheduler.wallTime() + 0.001);
    EXPECT_FALSE(test::await(cache.get(key(QStringLiteral("a")))).has_value());
    // The log line tells an expired row from one that was never there; both give the caller an
    // empty answer.
    EXPECT_EQ(logs.count(Log::Level::Debug, QStringLiteral("cache miss (TTL expired)")), 1);
    EXPECT_EQ(rowCount(path()), 1);
}

TEST_F(ImprovementCacheTest, KeepsAtMostMaxEntriesDroppingTheOldest) {
    ImprovementCache cache(path(), 200);
    for (int i = 0; i < 201; ++i) {
        // One second between stores gives each row its own time, so which one is oldest is never a
        // tie.
        clock.scheduler.setWallTime(clock.scheduler.wallTime() + 1);
        test::await(cache.put(result(QString::number(i)), key(QString::number(i))));
    }
    // 201 stores under a limit of 200: the row with key 0 is the one to go.
    EXPECT_EQ(rowCount(path()), 200);
    EXPECT_FALSE(test::await(cache.get(key(QStringLiteral("0")))).has_value());
    EXPECT_TRUE(test::await(cache.get(key(QStringLiteral("1")))).has_value());
    // Storing an existing key keeps the count and makes that row the newest.
    clock.scheduler.setWallTime(clock.scheduler.wallTime() + 1);
    // Key 1 was the oldest row left. Stored again it becomes the newest, so the next new key
    // pushes out key 2 instead.
    test::await(cache.put(result(QStringLiteral("again")), key(QStringLiteral("1"))));
    EXPECT_EQ(rowCount(path()), 200);
    clock.scheduler.setWallTime(clock.scheduler.wallTime() + 1);
    test::await(cache.put(result(QStringLiteral("new")), key(QStringLiteral("new"))));
    EXPECT_EQ(test::await(cache.get(key(QStringLiteral("1"))))->improvedPrompt, QStringLiteral("again"));
    EXPECT_FALSE(test::await(cache.get(key(QStringLiteral("2")))).has_value());
}

// A prepared cache answers from what it knows it holds: rows of an earlier
// launch, what it stores while running (even a store not yet written), and no
// row it dropped or that expired.
TEST_F(ImprovementCacheTest, APreparedCacheKnowsItsRowsAcrossLaunchesStoresAndDrops) {
    {
        // The row "old" is stored a full day before "a", so one more second later on expires it
        // and leaves "a" valid.
        ImprovementCache earlier(path(), 3);
        test::await(earlier.put(result(QStringLiteral("old")), key(QStringLiteral("old"))));
        clock.scheduler.setWallTime(clock.scheduler.wallTime() + 86400.0);
        test::await(earlier.put(result(QStringLiteral("A")), key(QStringLiteral("a"))));
    }
    ImprovementCache cache(path(), 3);
    test::await(cache.prepare());
    EXPECT_EQ(test::await(cache.get(key(QStringLiteral("a"))))->improvedPrompt, QStringLiteral("A"));
    EXPECT_FALSE(test::await(cache.get(key(QStringLiteral("never")))).has_value());
    {
        LogCapture logs;
        clock.scheduler.setWallTime(clock.scheduler.wallTime() + 1);
        EXPECT_FALSE(test::await(cache.get(key(QStringLiteral("old")))).has_value());
        // Reported as expired rather than absent: the cache knows the row from the earlier launch
        // even though it may no longer use it.
        EXPECT_EQ(logs.count(Log::Level::Debug, QStringLiteral("cache miss (TTL expired)")), 1);
    }
    // Looked up before the store was awaited: the lookup queues behind it.
    auto storing = cache.put(result(QStringLiteral("B")), key(QStringLiteral("b")));
    EXPECT_EQ(test::await(cache.get(key(QStringLiteral("b"))))->improvedPrompt, QStringLiteral("B"));
    test::await(std::move(storing));
    // Three rows at most: "old" (the oldest) was dropped, then "a".
    for (const char* k : {"c", "d"}) {
        clock.scheduler.setWallTime(clock.scheduler.wallTime() + 1);
        test::await(cache.put(result(QString::fromLatin1(k)), key(QString::fromLatin1(k))));
    }
    // With "old", "a" and "b" in the table, "c" pushes out "old" and "d" pushes out "a", leaving
    // "b", "c" and "d".
    EXPECT_EQ(rowCount(path()), 3);
    for (const char* k : {"b", "c", "d"}) EXPECT_TRUE(test::await(cache.get(key(QString::fromLatin1(k)))).has_value()) << k;
    for (const char* k : {"old", "a"}) EXPECT_FALSE(test::await(cache.get(key(QString::fromLatin1(k)))).has_value()) << k;
}

// Rows of an earlier launch beyond today's limit go at the first store, even
// a store that replaces a row, while stores that fit under it drop nothing.
TEST_F(ImprovementCacheTest, RowsOverTheLimitGoAtTheFirstStoreAndOnlyThen) {
    // Two ways to make the first store: a new key "6", which leaves 4, 5 and 6, or the existing
    // key "5", which leaves 3, 4 and 5. Rows 1 and 2 go in both.
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing);
        // The second pass starts from an empty table again; the caches of the first pass have been
        // destroyed by then.
        QFile::remove(path());
        {
            ImprovementCache earlier(path(), 5);
            for (const char* k : {"1", "2", "3", "4", "5"}) {
                clock.scheduler.setWallTime(clock.scheduler.wallTime() + 1);
                test::await(earlier.put(result(QString::fromLatin1(k)), key(QString::fromLatin1(k))));
            }
        }
        ImprovementCache cache(path(), 3);
        test::await(cache.prepare());
        // Preparing a cache with a lower limit reads the rows but drops none.
        EXPECT_EQ(rowCount(path()), 5);
        clock.scheduler.setWallTime(clock.scheduler.wallTime() + 1);
        const QString stored = replacing ? QStringLiteral("5") : QStringLiteral("6");
        test::await(cache.put(result(stored), key(stored)));
        EXPECT_EQ(rowCount(path()), 3);
        for (const char* k : {"1", "2"}) EXPECT_FALSE(test::await(cache.get(key(QString::fromLatin1(k)))).has_value()) << k;
        EXPECT_TRUE(test::await(cache.get(key(stored))).has_value());
    }
    // The last pass left three rows; one more fits under the limit of 10, so nothing is dropped
    // and four remain.
    ImprovementCache roomy(path(), 10);
    test::await(roomy.prepare());
    test::await(roomy.put(result(QStringLiteral("7")), key(QStringLiteral("7"))));
    EXPECT_EQ(rowCount(path()), 4);
}

TEST_F(ImprovementCacheTest, AClearAskedWhilePreparingLeavesOnlyLaterAnswers) {
    {
        ImprovementCache earlier(path());
        test::await(earlier.put(result(QStringLiteral("A")), key(QStringLiteral("a"))));
    }
    ImprovementCache cache(path());
    // The three calls are started before any is awaited, so they must take effect in the order
    // asked: the clear removes the earlier launch's row, even one being read in at that moment,
    // and spares the answer stored after it.
    auto preparing = cache.prepare();
    auto clearing = cache.clear();
    auto storing = cache.put(result(QStringLiteral("B")), key(QStringLiteral("b")));
    test::await(std::move(preparing));
    test::await(std::move(clearing));
    test::await(std::move(storing));
    EXPECT_FALSE(test::await(cache.get(key(QStringLiteral("a")))).has_value());
    EXPECT_TRUE(test::await(cache.get(key(QStringLiteral("b")))).has_value());
    EXPECT_EQ(rowCount(path()), 1);
}

TEST_F(ImprovementCacheTest, CorruptPayloadIsALoggedMissAndTheNextAnswerReplacesIt) {
    ImprovementCache cache(path());
    test::await(cache.put(result(QStringLiteral("A")), key(QStringLiteral("a"))));
    // The statement has no condition, but the table has one row. Its key stays valid, so the
    // lookup finds the row and fails on the payload.
    rawExec(path(), "update cache set payload = x'7b6e6f7421'");
    LogCapture logs;
    EXPECT_FALSE(test::await(cache.get(key(QStringLiteral("a")))).has_value());
    EXPECT_EQ(logs.count(Log::Level::Error, QStringLiteral("cache get failed:"), QStringLiteral("improve-cache")), 1);
    // The same key again: the damaged row must not block the new answer.
    test::await(cache.put(result(QStringLiteral("B")), key(QStringLiteral("a"))));
    EXPECT_EQ(test::await(cache.get(key(QStringLiteral("a"))))->improvedPrompt, QStringLiteral("B"));
}

TEST_F(ImprovementCacheTest, UnusableFolderLogsEveryCallAndRetriesOpening) {
    // A file where the folder should be cannot be written into, even by root.
    const QString blocked = dir.path() + QStringLiteral("/Corvane");
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The path leads through an ordinary file, so opening the database fails until that file is
    // replaced by a folder.
    ImprovementCache cache(blocked + QStringLiteral("/improve-cache.sqlite"));
    int reportedWriteFailures = 0;
    // Counts failed writes: the failing lookup below is logged but must leave this at 1.
    cache.setWriteFailureHandler([&] { ++reportedWriteFailures; });
    LogCapture logs;
    test::await(cache.put(result(QStringLiteral("A")), key(QStringLiteral("a"))));
    EXPECT_EQ(reportedWriteFailures, 1);
    EXPECT_FALSE(test::await(cache.get(key(QStringLiteral("a")))).has_value());
    EXPECT_EQ(logs.count(Log::Level::Error, QStringLiteral("cache put failed:")), 1);
    EXPECT_EQ(logs.count(Log::Level::Error, QStringLiteral("cache get failed:")), 1);
    // Once the folder is usable, the next call opens the database.
    QFile::remove(blocked);
    QDir().mkpath(blocked);
    // The same cache object as before: a failed opening must not be remembered as final.
    test::await(cache.put(result(QStringLiteral("A")), key(QStringLiteral("a"))));
    EXPECT_TRUE(test::await(cache.get(key(QStringLiteral("a")))).has_value());
    EXPECT_EQ(reportedWriteFailures, 1);
}

// A store nobody waits for: a lookup made right after sees it, and a write
// that fails is still logged and reported once, on the storing thread.
TEST_F(ImprovementCacheTest, AStoreNobodyAwaitsIsSeenByLaterLookupsAndReportsItsFailure) {
    {
        ImprovementCache cache(path());
        // Nothing is returned to wait on here, so the lookup must queue behind the pending write
        // to find the row.
        cache.store(result(QStringLiteral("A")), key(QStringLiteral("a")));
        EXPECT_EQ(test::await(cache.get(key(QStringLiteral("a"))))->improvedPrompt, QStringLiteral("A"));
    }
    // Counted after the cache is destroyed, so the row is in the file and not just in the cache's
    // memory.
    EXPECT_EQ(rowCount(path()), 1);

    const QString blocked = dir.path() + QStringLiteral("/Blocked");
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ImprovementCache cache(blocked + QStringLiteral("/improve-cache.sqlite"));
    int reported = 0;
    bool onStoringThread = false;
    cache.setWriteFailureHandler([&] {
        ++reported;
        // The test stores from the application's main thread, so that is where the report has to
        // arrive.
        onStoringThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    LogCapture logs;
    cache.store(result(QStringLiteral("A")), key(QStringLiteral("a")));
    // The report must not come from inside store(); it is delivered later, while waitUntil runs
    // the event loop.
    EXPECT_EQ(reported, 0) << "reported before the write was tried";
    ASSERT_TRUE(test::waitUntil([&] { return reported > 0; }));
    // A second report would come from the storing thread unannounced: only time passing shows none does.
    QTest::qWait(50);
    EXPECT_EQ(reported, 1);
    EXPECT_TRUE(onStoringThread);
    EXPECT_EQ(logs.count(Log::Level::Error, QStringLiteral("cache put failed:")), 1);
}

TEST_F(ImprovementCacheTest, ClearRemovesEveryRow) {
    ImprovementCache cache(path());
    test::await(cache.put(result(QStringLiteral("A")), key(QStringLiteral("a"))));
    test::await(cache.clear());
    EXPECT_FALSE(test::await(cache.get(key(QStringLiteral("a")))).has_value());
    // Unlike expired rows, cleared rows must leave the table and not just stop being found.
    EXPECT_EQ(rowCount(path()), 0);
}

TEST_F(ImprovementCacheTest, ClearLeavesNoAnswerInTheLogOrTheFile) {
    // A text distinctive enough to be searched for in the raw bytes of both files.
    const QString secret = QStringLiteral("Only-in-this-answer-7d1f");
    ImprovementCache cache(path());
    test::await(cache.put(result(secret), key(QStringLiteral("a"))));
    const QString wal = path() + QStringLiteral("-wal");
    // SQLite's write-ahead log holds new rows before they are copied into the database file.
    // Without this check the test could pass with nothing in the log to remove.
    ASSERT_GT(QFileInfo(wal).size(), 0) << "the answer is written ahead into the log";
    test::await(cache.clear());

    // Deleting rows does not by itself empty the log, so its size is checked as well as its
    // content.
    EXPECT_EQ(QFileInfo(wal).size(), 0);
    for (const QString& file : {path(), wal}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        // SQLite can leave deleted content in unused parts of a file, where a query no longer
        // shows it; reading the raw bytes does.
        EXPECT_FALSE(f.readAll().contains(secret.toUtf8())) << file.toStdString();
    }
    // The cache goes on working after the clear.
    test::await(cache.put(result(QStringLiteral("B")), key(QStringLiteral("b"))));
    EXPECT_TRUE(test::await(cache.get(key(QStringLiteral("b")))).has_value());
}

// The app's folders (settings, cache) are its own, whatever the umask; one that
// an earlier version left open to others is closed.
TEST_F(ImprovementCacheTest, TheAppsFoldersAreOwnerOnlyUnderAnOpenUmask) {
    // Neither "share" nor "deeper" exists yet, so the cache has to create a chain of folders, and
    // each link is checked below.
    const QString data = dir.path() + QStringLiteral("/share/deeper");
    const QString config = dir.path() + QStringLiteral("/config");
    QDir().mkpath(config + QStringLiteral("/corvane"));
    // Qt writes permissions in hex digits for owner, user, group and others, so 0x7755 is mode
    // 0755: others can list the folder until it is closed.
    QFile::setPermissions(config + QStringLiteral("/corvane"), QFile::Permissions(0x7755));
    // Set before the cache and the settings are built, since their default paths are looked up
    // under these folders.
    qputenv("XDG_DATA_HOME", data.toUtf8());
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    // With no bits masked, a folder made without an explicit mode would come out open to everyone,
    // which the checks below would catch.
    const mode_t before = ::umask(0);
    {
        ImprovementCache cache;
        test::await(cache.put(result(QStringLiteral("A")), key(QStringLiteral("a"))));
        // A settings object of its own, because the shared one may have been created earlier with
        // another path.
        UserDefaults defaults(UserDefaults::standardPath());
        defaults.sync();
    }
    ::umask(before);
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    for (const QString& folder : {dir.path() + QStringLiteral("/share"), data, data + QStringLiteral("/Corvane"),
                                  config + QStringLiteral("/corvane")})
        EXPECT_EQ(test::fileMode(folder), 0700) << folder.toStdString();
    // The database file must be closed by its own mode too, not just by the folder around it.
    EXPECT_EQ(test::fileMode(data + QStringLiteral("/Corvane/improve-cache.sqlite")), 0600);
}
