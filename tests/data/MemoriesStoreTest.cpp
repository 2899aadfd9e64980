/*
 * Checks how a list of custom memories stays in step between the store, a per-user mirror in the
 * settings and the service. Most tests load first, because a change is sent only once the
 * service's list has been read; then they change the list, make replies slow or failing, and
 * compare the three copies. The mirror carries the owner, whether changes still wait to be
 * uploaded, and whether the service's list was seen. Overlap is made on purpose: replies are
 * delayed, and a test waits until the request has arrived before it acts. The last test covers
 * moving older settings to the service.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "DataTestSupport.h"
#include "EventWaits.h"
#include "QtTestSupport.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/UserDefaults.h"
#include "data/MemoriesStore.h"

using namespace corvane;
using namespace Qt::StringLiterals;
using corvane::test::FixtureService;
using CustomMemory = MemoriesClient::CustomMemory;

namespace {

CustomMemory memory(const QString& id, const QString& instruction, bool enabled = true) {
    return {id, u"Label "_s + id, instruction, enabled, u"2026-01-01T00:00:00Z"_s};
}

// The unit may be several code units long, as with the flag and family emoji below, so n counts
// units and not the length of the result.
QString repeat(const QString& unit, int n) {
    QString s;
    for (int i = 0; i < n; ++i) s += unit;
    return s;
}

QStringList ids(const QList<CustomMemory>& list) {
    QStringList out;
    for (const auto& m : list) out << m.id;
    return out;
}

// A memories endpoint with state: PATCH stores the list it is sent, GET reads
// it. Each answer can be held back to show overlapping requests. The state is
// shared with the fixture's handlers: an answer still held back when a test
// ends finishes on it after the endpoint is gone.
class MemoriesEndpoint {
public:
    // The handlers hold their own share of the state, not a pointer to this object. Several tests
    // build a second endpoint on the same fixture and rely on it taking over both routes with an
    // empty list of its own.
    explicit MemoriesEndpoint(FixtureService& fixture) {
        fixture.handle("GET", "/api/memories", [s = s_](const FixtureService::Request&) { return s->answer(std::nullopt, s->readDelay); });
        fixture.handle("PATCH", "/api/memories", [s = s_](const FixtureService::Request& r) {
            return s->answer(r.json().value(u"custom_memories"_s).toArray(), s->writeDelay);
        });
    }

    void set(const QList<CustomMemory>& list) {
        std::lock_guard lock(s_->mutex);
        // Kept in encoded form, so a GET can return it as it is and a PATCH can replace it with
        // the array from its body.
        s_->custom = MemoriesClient::encodeCustomList(list);
    }
    void setEnabledPreset(bool on) {
        std::lock_guard lock(s_->mutex);
        s_->presetEnabled = on;
    }
    // A handler reads its delay when the request arrives. Setting a new one therefore affects
    // later requests and does not shorten an answer that is already being held back.
    void setDelay(double seconds) { s_->readDelay = s_->writeDelay = seconds; }
    void setDelays(double read, double write) {
        s_->readDelay = read;
        s_->writeDelay = write;
    }
    int maxInFlight() const { return s_->maxInFlight; }
    // The lists the PATCH requests carried, in order.
    std::vector<QStringList> patchedIds() const {
        std::lock_guard lock(s_->mutex);
        return s_->patched;
    }

private:
    struct State {
        // Serves both routes: a PATCH passes the array to store, a GET passes nullopt and only
        // reads.
        FixtureService::Reply answer(std::optional<QJsonArray> write, double delay) {
            // The request is counted in before the delay and out after it, so two answers held
            // back at the same time show up as 2. Reads and writes share the one counter.
            const int now = ++inFlight;
            maxInFlight = std::max(maxInFlight.load(), now);
            QJsonArray snapshot;
            {
                // The lock ends before the sleep. Held through it, a second request could not
                // change or read the list until the first was answered, and the overlap the tests
                // want would be lost.
                std::lock_guard lock(mutex);
                if (write) {
                    custom = *write;
                    QStringList written;
                    for (const auto& m : *write) written << m.toObject().value(u"id"_s).toString();
                    patched.push_back(written);
                }
                snapshot = custom;
            }
            // The answer holds the state as it was when the request arrived.
            std::this_thread::sleep_for(std::chrono::milliseconds(int(delay * 1000)));
            --inFlight;
            const QJsonArray presets{QJsonObject{{u"id"_s, u"p"_s}, {u"label"_s, u"P"_s}, {u"instruction"_s, u"p"_s},
                                                 {u"enabled"_s, presetEnabled.load()}}};
            // The composed preview sent back is always empty, so any preview text a store shows in
            // these tests was composed from its own list.
            return FixtureService::json(200, QJsonObject{{u"presets"_s, presets}, {u"custom"_s, snapshot}, {u"composed_preview"_s, u""_s}});
        }

        mutable std::mutex mutex;
        QJsonArray custom;
        std::vector<QStringList> patched;
        std::atomic<double> readDelay{0};
        std::atomic<double> writeDelay{0};
        std::atomic<bool> presetEnabled{false};
        std::atomic<int> inFlight{0};
        std::atomic<int> maxInFlight{0};
    };
    std::shared_ptr<State> s_ = std::make_shared<State>();
};

class MemoriesStoreTest : public test::ServiceTest {
protected:
    // Marks the move of old settings as done, so loads take the plain path. The migration test
    // removes this key again before each of its cases.
    void SetUp() override {
        test::ServiceTest::SetUp();
        defaults.setBool(MemoriesStore::migratedKey, true);
    }

    // With no mirror stored, the empty text parses to an empty object. Checks that a key is absent
    // therefore also pass when there is no mirror at all.
    QJsonObject mirror() const {
        return QJsonDocument::fromJson(defaults.string(MemoriesStore::mirrorKey).value_or(QString()).toUtf8()).object();
    }
    // The optional keys are written only when they apply, in the same form the store uses: it
    // drops pendingUpload instead of setting it to false. Leaving out the owner gives a mirror
    // that names no user.
    void writeMirror(const QList<CustomMemory>& list, std::optional<QString> owner, bool pending = false, bool seen = false) {
        QJsonObject obj{{u"custom"_s, MemoriesClient::encodeCustomList(list)}};
        if (owner) obj.insert(u"userId"_s, *owner);
        if (pending) obj.insert(u"pendingUpload"_s, true);
        if (seen) obj.insert(u"seen"_s, true);
        defaults.setString(MemoriesStore::mirrorKey, QString::fromUtf8(QJsonDocument(obj).toJson()));
    }
    // Counts since the last clearing of the requests, across whichever endpoint was answering at
    // the time.
    int patchCount() const {
        const auto all = fixture.requests("/api/memories");
        return int(std::count_if(all.begin(), all.end(), [](const auto& r) { return r.method == "PATCH"; }));
    }
    void waitIdle() {
        ASSERT_TRUE(test::waitUntil([&] { return !store.isSaving() && !store.isLoading(); }));
    }

    // The order of these members matters, since they are built from top to bottom: the settings
    // file lies in the temporary directory, and the store is given the settings. The user is
    // handed over as a function that reads the member, so a test changes the signed-in user by
    // assigning to it.
    QTemporaryDir dir;
    UserDefaults defaults{dir.path() + u"/prefs.ini"_s};
    QString user = u"user-a"_s;
    MemoriesStore store{defaults, [this] { return user; }};
    MemoriesEndpoint endpoint{fixture};
    LogCapture logs;
};

}  // namespace

// Enabled instructions are joined with a newline and cut to 2000 characters, with no trimming. In
// the cut case 1999 x and the separator already make 2000, so yz is lost and the newline stays at
// the end. A flag counts as one character although it takes four UTF-16 code units: 2001 flags, or
// 8004 units, become 2000 flags.
TEST(MemoriesPreviewTest, ComposesEnabledInstructionsInOrder) {
    const struct {
        const char* name;
        QList<CustomMemory> list;
        QString composed;
    } cases[] = {
        {"two enabled", {memory(u"a"_s, u"A"_s), memory(u"b"_s, u"B"_s)}, u"A\nB"_s},
        {"disabled left out", {memory(u"a"_s, u"A"_s), memory(u"x"_s, u"X"_s, false), memory(u"c"_s, u"C"_s)}, u"A\nC"_s},
        {"all disabled", {memory(u"x"_s, u"X"_s, false)}, QString()},
        {"empty instruction keeps its separator", {memory(u"a"_s, u"A"_s), memory(u"e"_s, QString()), memory(u"b"_s, u"B"_s)}, u"A\n\nB"_s},
        {"cut to 2000 before trimming", {memory(u"a"_s, repeat(u"x"_s, 1999)), memory(u"b"_s, u"yz"_s)}, repeat(u"x"_s, 1999) + u"\n"_s},
        {"characters, not code units", {memory(u"f"_s, repeat(u"🇩🇪"_s, 2001))}, repeat(u"🇩🇪"_s, 2000)},
    };
    for (const auto& c : cases) EXPECT_EQ(MemoriesStore::composeLocalPreview(c.list), c.composed) << c.name;
}

TEST_F(MemoriesStoreTest, ComposedPreviewForRequestIsTrimmedAndAbsentWhenEmpty) {
    EXPECT_FALSE(store.composedPreviewForRequest());  // nothing before the first load
    endpoint.set({memory(u"e"_s, QString()), memory(u"a"_s, u" A "_s), memory(u"b"_s, u"B"_s), memory(u"e2"_s, u"\n"_s)});
    test::await(store.load());
    // All four are enabled, so the joined text is a newline, " A ", a newline, B and two more
    // newlines. Trimming removes the outer white space only, and the space after A stays. Blank
    // memories still count as active, which is why the count is 4.
    EXPECT_EQ(store.composedPreviewForRequest(), u"A \nB"_s);
    EXPECT_EQ(store.activeCount(), 4);
    endpoint.set({memory(u"x"_s, u"X"_s, false), memory(u"s"_s, u"  "_s)});
    // The enabled memory here holds only spaces, so trimming leaves nothing and the preview is
    // absent, although one memory counts as active.
    test::await(store.load());
    EXPECT_FALSE(store.composedPreviewForRequest());
    EXPECT_EQ(store.activeCount(), 1);
}

TEST_F(MemoriesStoreTest, AddTrimsCutsAndStopsAtTen) {
    // Creation dates must come from a fixed clock, because the date of the new memory is compared
    // to the second below.
    ScopedManualScheduler clock;
    QSignalSpy changes(&store, &MemoriesStore::customChanged);
    // A label or an instruction that is blank after trimming makes the call do nothing, and
    // silently: no memory, no error text, no signal.
    test::await(store.add(u"  \n "_s, u"instruction"_s, true));
    test::await(store.add(u"label"_s, u"\t\n"_s, true));
    EXPECT_TRUE(store.custom().isEmpty());
    EXPECT_FALSE(store.inlineError());
    EXPECT_EQ(patchCount(), 0);
    EXPECT_EQ(changes.count(), 0);

    // Trimming has to come before cutting. The label is two spaces, 81 letters and a newline:
    // trimmed it has 81 and is cut to 80, whereas cutting first would leave only 78 letters. The
    // instruction works the same way, from 1001 down to 1000.
    test::await(store.add(u"  "_s + repeat(u"l"_s, 81) + u"\n"_s, u"\n "_s + repeat(u"i"_s, 1001) + u" "_s, false));
    ASSERT_EQ(store.custom().size(), 1);
    const CustomMemory first = store.custom().front();
    EXPECT_EQ(first.label, repeat(u"l"_s, 80));
    EXPECT_EQ(first.instruction, repeat(u"i"_s, 1000));
    EXPECT_FALSE(first.enabled);
    EXPECT_EQ(first.createdAt, u"2027-01-15T08:00:00Z"_s);
    EXPECT_EQ(first.id.size(), 36);
    EXPECT_EQ(first.id, first.id.toLower());

    // This family emoji is three people held together by two joiners, eight UTF-16 code units that
    // count as one character. A cut by code units would leave ten of them instead of 80.
    test::await(store.add(repeat(u"👨‍👩‍👧"_s, 81), u"x"_s, true));
    EXPECT_EQ(store.custom().front().label, repeat(u"👨‍👩‍👧"_s, 80));

    // Two memories exist already, so these eight bring the list exactly to the limit of ten. The
    // next one must be refused with an error text, leaving the list as it was.
    for (int i = 2; i < 10; ++i) test::await(store.add(u"L%1"_s.arg(i), u"I%1"_s.arg(i), true));
    ASSERT_EQ(store.custom().size(), 10);
    EXPECT_EQ(store.custom().front().label, u"L9"_s);  // newest first
    const int sent = patchCount();
    test::await(store.add(u"eleventh"_s, u"too many"_s, true));
    EXPECT_EQ(store.custom().size(), 10);
    EXPECT_EQ(store.inlineError(), u"Maximum 10 custom memories."_s);
    EXPECT_EQ(patchCount(), sent);
}

TEST_F(MemoriesStoreTest, LoadTakesTheServiceListAndWritesTheUsersMirror) {
    endpoint.set({memory(u"m1"_s, u"one"_s), memory(u"m2"_s, u"two"_s)});
    QSignalSpy changes(&store, &MemoriesStore::customChanged);
    test::await(store.load());
    EXPECT_EQ(ids(store.custom()), (QStringList{u"m1"_s, u"m2"_s}));
    EXPECT_FALSE(store.syncUnavailable());
    EXPECT_FALSE(store.isLoading());
    const QJsonObject stored = mirror();
    EXPECT_EQ(stored.value(u"userId"_s).toString(), u"user-a"_s);
    // A finished load leaves the key out altogether, so its presence alone tells that changes
    // still wait.
    EXPECT_FALSE(stored.contains(u"pendingUpload"_s));
    EXPECT_EQ(stored.value(u"custom"_s).toArray().size(), 2);
    test::await(store.load());
    EXPECT_EQ(changes.count(), 1);  // an equal list is not announced again
}

TEST_F(MemoriesStoreTest, UpdateRemoveAndSwitchWithUnknownIds) {
    endpoint.set({memory(u"m1"_s, u"one"_s)});
    test::await(store.load());
    // An unknown id makes update and setEnabled do nothing. A removal behaves differently: it
    // sends the list even though nothing was taken out, so the one PATCH carries m1 unchanged.
    test::await(store.update(memory(u"nope"_s, u"x"_s)));
    test::await(store.setEnabled(u"nope"_s, false));
    EXPECT_EQ(patchCount(), 0);
    test::await(store.remove(u"nope"_s));
    ASSERT_EQ(patchCount(), 1);
    EXPECT_EQ(endpoint.patchedIds().back(), QStringList{u"m1"_s});

    // Unlike add, update takes the memory as given: the outer spaces stay, and so does the absent
    // date. Both must also survive the trip to the service and back, since the reply holds the
    // list that was stored.
    CustomMemory changed = memory(u"m1"_s, u"  untrimmed  "_s);
    changed.createdAt.reset();
    test::await(store.update(changed));
    EXPECT_EQ(store.custom(), QList<CustomMemory>{changed});
    test::await(store.setEnabled(u"m1"_s, false));
    EXPECT_FALSE(store.custom().front().enabled);
    test::await(store.remove(u"m1"_s));
    EXPECT_TRUE(store.custom().isEmpty());
}

TEST_F(MemoriesStoreTest, NotFoundOnSaveMeansLocalOnlyUntilALoadUploadsTheChanges) {
    test::await(store.load());  // changes are made on the list the service gave
    // A 404 on a save is taken to mean that the service does not offer memories. The change is
    // kept, no error is shown, and later changes are no longer sent until a load succeeds.
    fixture.script("PATCH", "/api/memories", FixtureService::json(404, std::string()));
    test::await(store.add(u"A"_s, u"first"_s, true));
    EXPECT_TRUE(store.syncUnavailable());
    EXPECT_FALSE(store.inlineError());
    EXPECT_EQ(logs.count(Log::Level::Info, u"memories API unavailable — using local cache"_s, u"memories"_s), 1);

    test::await(store.add(u"B"_s, u"second"_s, true));
    EXPECT_EQ(patchCount(), 1);  // the second change stays on this computer
    EXPECT_EQ(mirror().value(u"custom"_s).toArray().size(), 2);
    EXPECT_TRUE(mirror().value(u"pendingUpload"_s).toBool());

    // The service is back and does not have the local changes: they go up.
    MemoriesEndpoint back(fixture);
    // The new endpoint starts empty, yet its empty list does not win. The waiting changes were
    // made on a list that had been read, so the local list goes up as a whole, both memories in
    // one PATCH.
    test::await(store.load());
    EXPECT_FALSE(store.syncUnavailable());
    ASSERT_EQ(store.custom().size(), 2);
    EXPECT_EQ(store.custom().front().label, u"B"_s);
    EXPECT_EQ(back.patchedIds().size(), 1u);
    EXPECT_FALSE(mirror().contains(u"pendingUpload"_s));

    // Nothing pending any more: the next load simply reads.
    test::await(store.load());
    EXPECT_EQ(back.patchedIds().size(), 1u);
}

TEST_F(MemoriesStoreTest, FailedSaveShowsWhyAndKeepsTheChange) {
    test::await(store.load());  // changes are made on the list the service gave
    const struct {
        FixtureService::Reply reply;
        QString inlineError;
        QString logged;
    } cases[] = {
        {FixtureService::json(401, std::string("{}")), u"Your session expired. Please sign in again."_s, u"persist failed: server(status: 401)"_s},
        {FixtureService::json(500, std::string()), u"The server rejected the request (status 500)."_s, u"persist failed: server(status: 500)"_s},
        {FixtureService::json(200, std::string("{}")), u"Couldn't save memories."_s, u"persist failed: No value associated with key \"presets\"."_s},
    };
    // Counts the memories added so far. No failure takes a change back, so the list must hold 1, 2
    // and then 3 entries while the mirror keeps marking them as waiting. Sync stays available
    // after these failures, unlike after a 404, so each add tries the service again.
    int n = 0;
    for (const auto& c : cases) {
        fixture.scriptOnce("PATCH", "/api/memories", c.reply);
        test::await(store.add(u"L%1"_s.arg(n), u"I"_s, true));
        ++n;
        EXPECT_EQ(store.custom().size(), n);
        EXPECT_EQ(store.inlineError(), c.inlineError);
        EXPECT_FALSE(store.syncUnavailable());
        EXPECT_EQ(logs.count(Log::Level::Error, c.logged, u"memories"_s), 1) << c.logged.toStdString();
        EXPECT_TRUE(mirror().value(u"pendingUpload"_s).toBool());
    }
    // The next successful load sends what the service has not seen.
    test::await(store.load());
    EXPECT_EQ(endpoint.patchedIds().back().size(), 3);
    EXPECT_EQ(store.custom().size(), 3);
    EXPECT_FALSE(store.inlineError());
}

TEST_F(MemoriesStoreTest, FailedLoadShowsOnlyThisUsersMirror) {
    const QList<CustomMemory> mine{memory(u"m"_s, u"mine"_s)};
    const struct {
        const char* name;
        std::optional<QList<CustomMemory>> mirrored;
        std::optional<QString> owner;
        QStringList shown;
    } cases[] = {
        {"no mirror", std::nullopt, std::nullopt, {}},
        {"own mirror", mine, u"user-a"_s, {u"m"_s}},
        {"own empty mirror", QList<CustomMemory>{}, u"user-a"_s, {}},
        {"another user's mirror", mine, u"user-b"_s, {}},
        {"mirror naming no user", mine, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        defaults.remove(MemoriesStore::mirrorKey);
        if (c.mirrored) writeMirror(*c.mirrored, c.owner);
        // Each case needs a new store, because one that has loaded before keeps showing its list
        // after a failure and would hide what came from the mirror.
        MemoriesStore fresh(defaults, [this] { return user; });
        fixture.scriptOnce("GET", "/api/memories", FixtureService::json(500, std::string()));
        test::await(fresh.load());
        EXPECT_EQ(ids(fresh.custom()), c.shown) << c.name;
        EXPECT_TRUE(fresh.syncUnavailable()) << c.name;
        EXPECT_FALSE(fresh.inlineError()) << c.name;
        EXPECT_FALSE(fresh.isLoading()) << c.name;
    }
    // One line for each of the five cases: the failure is logged whether or not a mirror could
    // stand in for the answer.
    EXPECT_EQ(logs.count(Log::Level::Error, u"load failed: server(status: 500)"_s, u"memories"_s), 5);

    // A failed load keeps what is on screen when the mirror has nothing.
    endpoint.set(mine);
    test::await(store.load());
    defaults.remove(MemoriesStore::mirrorKey);
    fixture.scriptOnce("GET", "/api/memories", FixtureService::json(503, std::string()));
    test::await(store.load());
    EXPECT_EQ(ids(store.custom()), QStringList{u"m"_s});
    EXPECT_TRUE(store.syncUnavailable());
}

TEST_F(MemoriesStoreTest, ChangeOfUserEmptiesTheStoreAndDropsLateAnswers) {
    endpoint.set({memory(u"a1"_s, u"for a"_s)});
    test::await(store.load());
    ASSERT_EQ(store.custom().size(), 1);

    // A load and a save still running for user A when A signs out.
    endpoint.setDelay(0.3);
    auto loading = store.load();
    auto saving = store.add(u"late"_s, u"late change"_s, true);
    // Three requests are the first load, the second load and the save. Waiting for all of them
    // makes sure that both answers are still held back when the user changes.
    ASSERT_TRUE(test::waitUntil([&] { return fixture.count("/api/memories") >= 3; }));
    // The user has to change before the store is told, since it asks the function for the current
    // one.
    user.clear();
    store.handleSessionChange();
    EXPECT_TRUE(store.custom().isEmpty());
    EXPECT_FALSE(store.isLoading());
    EXPECT_FALSE(store.isSaving());
    EXPECT_FALSE(store.composedPreviewForRequest());
    // The held-back answers arrive only now, for a user who is gone. The same checks are made
    // again afterwards, because a late answer could otherwise refill the emptied list or turn a
    // flag back on.
    test::await(std::move(loading));
    test::await(std::move(saving));
    EXPECT_TRUE(store.custom().isEmpty());
    EXPECT_FALSE(store.isLoading());
    EXPECT_FALSE(store.isSaving());

    // User B cannot reach the service: A's mirror is not shown to B.
    endpoint.setDelay(0);
    user = u"user-b"_s;
    // The mirror written for A is still in the settings, and the failing load would fall back on
    // it if the owner were not compared.
    store.handleSessionChange();
    fixture.scriptOnce("GET", "/api/memories", FixtureService::json(500, std::string()));
    test::await(store.load());
    EXPECT_TRUE(store.custom().isEmpty());
    EXPECT_FALSE(store.composedPreviewForRequest());
}

TEST_F(MemoriesStoreTest, CancelledLoadIsNotAFailure) {
    endpoint.set({memory(u"m"_s, u"one"_s)});
    test::await(store.load());
    endpoint.setDelay(0.5);
    CancelToken cancel;
    auto loading = store.load(cancel);
    // The second request is the load to be cancelled. Cancelling before it had arrived would not
    // exercise a read in progress. Afterwards the list stays, sync remains available and nothing
    // is logged as a failure.
    ASSERT_TRUE(test::waitUntil([&] { return fixture.count("/api/memories") >= 2; }));
    cancel.cancel();
    test::await(std::move(loading));
    EXPECT_FALSE(store.syncUnavailable());
    EXPECT_FALSE(store.isLoading());
    EXPECT_EQ(ids(store.custom()), QStringList{u"m"_s});
    EXPECT_FALSE(logs.contains(u"load failed"_s));
}

TEST_F(MemoriesStoreTest, SavesGoOutOneAtATimeWithTheLatestList) {
    test::await(store.load());  // changes are made on the list the service gave
    endpoint.setDelay(0.2);
    auto a = store.add(u"A"_s, u"a"_s, true);
    auto b = store.add(u"B"_s, u"b"_s, true);
    auto c = store.add(u"C"_s, u"c"_s, true);
    EXPECT_EQ(store.custom().size(), 3);  // shown at once
    EXPECT_TRUE(store.isSaving());
    test::await(std::move(a));
    test::await(std::move(b));
    test::await(std::move(c));
    waitIdle();
    EXPECT_EQ(endpoint.maxInFlight(), 1);
    const auto patched = endpoint.patchedIds();
    // Three changes make two requests, not three. The first PATCH leaves with A alone; B and C
    // come while it is held back and travel together in the second, which carries the whole list
    // as it stands by then: C, B, A.
    ASSERT_EQ(patched.size(), 2u);
    EXPECT_EQ(patched[0].size(), 1);
    EXPECT_EQ(patched[1], ids(store.custom()));
    EXPECT_EQ(store.custom().size(), 3);
    EXPECT_FALSE(mirror().contains(u"pendingUpload"_s));
}

// A change made here while no list had been read from the service must never
// replace the service's list: it joins that list at the next successful load.
TEST_F(MemoriesStoreTest, AChangeOnAListNeverReadJoinsTheServicesList) {
    const QList<CustomMemory> onService{memory(u"s1"_s, u"service one"_s), memory(u"s2"_s, u"service two"_s)};
    // Three ways to hold a change without having read the service's list. They take different
    // paths and must end alike: the new memory first, then s1 and s2 in the service's order, sent
    // in exactly one PATCH.
    enum class Road { firstLoadFailed, addedWhileTheFirstLoadRuns, keptByAnEarlierRun };
    for (Road road : {Road::firstLoadFailed, Road::addedWhileTheFirstLoadRuns, Road::keptByAnEarlierRun}) {
        SCOPED_TRACE(int(road));
        defaults.remove(MemoriesStore::mirrorKey);
        // Each round gets its own endpoint, so the recorded uploads start empty and the service
        // holds its two memories again.
        MemoriesEndpoint service(fixture);
        service.set(onService);
        fixture.clearRequests();
        MemoriesStore fresh(defaults, [this] { return user; });
        QString added;
        switch (road) {
        case Road::firstLoadFailed:
            fixture.scriptOnce("GET", "/api/memories", FixtureService::json(500, std::string()));
            test::await(fresh.load());
            ASSERT_TRUE(fresh.syncUnavailable());
            test::await(fresh.add(u"Mine"_s, u"made offline"_s, true));
            added = fresh.custom().front().id;
            test::await(fresh.load());
            break;
        case Road::addedWhileTheFirstLoadRuns: {
            // Only reads are slow. The add thus falls between the request and its answer, and a
            // PATCH sent too early would be answered at once and be counted below.
            service.setDelays(0.4, 0);
            auto loading = fresh.load();
            ASSERT_TRUE(test::waitUntil([&] { return fixture.count("/api/memories") >= 1; }));
            test::await(fresh.add(u"Mine"_s, u"made before the answer"_s, true));
            added = fresh.custom().front().id;
            EXPECT_EQ(patchCount(), 0) << "nothing is sent over a list never read";
            test::await(std::move(loading));
            break;
        }
        case Road::keptByAnEarlierRun:
            // An earlier run made a change while offline and quit.
            added = u"kept"_s;
            // Not seen is what matters here: with that flag set, the kept list would count as a
            // change to the service's own list and replace it.
            writeMirror({memory(added, u"kept offline"_s)}, user, /*pending*/ true, /*seen*/ false);
            fresh.followSession();
            break;
        }
        // Being idle is not enough as a condition, since a store whose load has not begun yet is
        // idle too. The count of one PATCH ties the wait to the finished upload.
        ASSERT_TRUE(test::waitUntil([&] { return !fresh.isSaving() && !fresh.isLoading() && patchCount() == 1; }));
        EXPECT_EQ(ids(fresh.custom()), (QStringList{added, u"s1"_s, u"s2"_s}));
        ASSERT_EQ(service.patchedIds().size(), 1u);
        EXPECT_EQ(service.patchedIds().front(), (QStringList{added, u"s1"_s, u"s2"_s}));
        EXPECT_FALSE(fresh.syncUnavailable());
        EXPECT_FALSE(mirror().contains(u"pendingUpload"_s));
        EXPECT_TRUE(mirror().value(u"seen"_s).toBool());
    }
}

TEST_F(MemoriesStoreTest, FollowingTheSessionShowsTheMirrorThenLoadsOncePerUser) {
    // Nothing waits for upload in this mirror, so the service's list simply replaces it once it
    // arrives. The delay set below leaves time to see the kept text first.
    writeMirror({memory(u"kept"_s, u"kept here"_s)}, user, false, true);
    endpoint.set({memory(u"fresh"_s, u"from the service"_s)});
    endpoint.setDelay(0.3);
    MemoriesStore fresh(defaults, [this] { return user; });
    EXPECT_FALSE(fresh.composedPreviewForRequest());
    fresh.followSession();
    // This computer's copy first, before the service has answered.
    ASSERT_TRUE(test::waitUntil([&] { return fresh.composedPreviewForRequest() == u"kept here"_s; }));
    ASSERT_TRUE(test::waitUntil([&] { return fresh.composedPreviewForRequest() == u"from the service"_s; }));
    waitIdle();
    // A refreshed token of the same user loads nothing again.
    fresh.followSession();
    ASSERT_TRUE(test::roundTrip());
    EXPECT_FALSE(fresh.isLoading()) << "a load on its way";
    // Still the one read from the first call: following the same user again starts no other.
    EXPECT_EQ(fixture.count("/api/memories"), 1);

    // Signed out: nothing to load, nothing shown.
    user.clear();
    fresh.followSession();
    // Checked with no wait after the call, so the old user's text must be gone by the time
    // followSession returns.
    EXPECT_FALSE(fresh.composedPreviewForRequest());
    ASSERT_TRUE(test::roundTrip());
    EXPECT_FALSE(fresh.isLoading()) << "a load on its way";
    EXPECT_EQ(fixture.count("/api/memories"), 1);

    // The next user gets their own list.
    endpoint.set({memory(u"b"_s, u"for b"_s)});
    user = u"user-b"_s;
    fresh.followSession();
    ASSERT_TRUE(test::waitUntil([&] { return fresh.composedPreviewForRequest() == u"for b"_s; }));
    // One read for each of the two users, and none for the time in between when nobody was signed
    // in.
    EXPECT_EQ(fixture.count("/api/memories"), 2);
}

TEST_F(MemoriesStoreTest, ALoadThatBeganBeforeASaveDoesNotUndoIt) {
    endpoint.set({memory(u"old"_s, u"old"_s)});
    test::await(store.load());
    // The read is held back while writes are answered at once, so the removal is stored before the
    // older answer arrives. That answer still contains the removed memory and must not bring it
    // back, neither on screen nor in the mirror.
    endpoint.setDelays(0.4, 0);
    auto loading = store.load();
    ASSERT_TRUE(test::waitUntil([&] { return fixture.count("/api/memories") >= 2; }));
    // The read is on its way with the old list; the user removes the memory.
    auto removing = store.remove(u"old"_s);
    test::await(std::move(loading));
    test::await(std::move(removing));
    waitIdle();
    EXPECT_TRUE(store.custom().isEmpty());
    EXPECT_EQ(mirror().value(u"custom"_s).toArray().size(), 0);
}

namespace {

// The two old values are what the settings hold before the load, with nullopt for a key that is
// not set. An upload count of 0 is not the same as none: it expects a PATCH that carries an empty
// list.
struct MigrationCase {
    const char* name;
    std::optional<QString> oldText;
    std::optional<QString> oldList;
    QList<CustomMemory> serviceHas;
    bool presetEnabled;
    bool failFetch;
    // Expected:
    bool migrated;
    bool oldKeysKept;
    std::optional<int> uploadedCount;  // nullopt: no PATCH
};

}  // namespace

TEST_F(MemoriesStoreTest, MigrationTable) {
    // Longer than an instruction may be: the uploaded memory is expected to hold the first 1000 of
    // these 1500 letters.
    const QString longText = repeat(u"w"_s, 1500);
    // A move happens only when there is readable old data and the service has neither a memory nor
    // an enabled preset. Old text becomes one memory, while an old list alone sends an empty list.
    // With nothing to move, or with a service already in use, the move counts as done but the old
    // keys stay. If the service fails it is not marked as done.
    const MigrationCase cases[] = {
        {"blank text, no list", u"  \n "_s, std::nullopt, {}, false, false, true, true, std::nullopt},
        {"unreadable list, no text", std::nullopt, u"not json"_s, {}, false, false, true, true, std::nullopt},
        {"list only, empty service", std::nullopt, u"[\"Be brief\"]"_s, {}, false, false, true, false, 0},
        {"text, empty service", longText, std::nullopt, {}, false, false, true, false, 1},
        {"service has a memory", u"old"_s, std::nullopt, {memory(u"s"_s, u"s"_s)}, false, false, true, true, std::nullopt},
        {"service has an enabled preset", u"old"_s, std::nullopt, {}, true, false, true, true, std::nullopt},
        {"service fails", u"old"_s, std::nullopt, {}, false, true, false, true, std::nullopt},
    };
    for (const auto& c : cases) {
        // The flag is set both by the fixture and by earlier cases, and while it is set the old
        // keys would not be looked at.
        defaults.remove(MemoriesStore::migratedKey);
        defaults.remove(MemoriesStore::legacyTextKey);
        defaults.remove(MemoriesStore::legacyListKey);
        if (c.oldText) defaults.setString(MemoriesStore::legacyTextKey, *c.oldText);
        if (c.oldList) defaults.setString(MemoriesStore::legacyListKey, *c.oldList);
        MemoriesEndpoint service(fixture);
        service.set(c.serviceHas);
        service.setEnabledPreset(c.presetEnabled);
        // The failure is used up by the first read, which belongs to the migration. The load then
        // reads again and gets the endpoint's normal answer.
        if (c.failFetch) fixture.scriptOnce("GET", "/api/memories", FixtureService::json(500, std::string()));
        fixture.clearRequests();
        logs.clear();

        MemoriesStore fresh(defaults, [this] { return user; });
        test::await(fresh.load());

        EXPECT_EQ(defaults.boolValue(MemoriesStore::migratedKey, false), c.migrated) << c.name;
        // A key can only be kept if the case set it. For text with an empty service the text key
        // must be gone after the upload, and the list key was never there.
        EXPECT_EQ(defaults.contains(MemoriesStore::legacyTextKey), c.oldKeysKept && c.oldText.has_value()) << c.name;
        EXPECT_EQ(defaults.contains(MemoriesStore::legacyListKey), c.oldKeysKept && c.oldList.has_value()) << c.name;
        const auto patches = service.patchedIds();
        ASSERT_EQ(patches.size(), c.uploadedCount ? 1u : 0u) << c.name;
        if (c.uploadedCount) {
            EXPECT_EQ(patches[0].size(), *c.uploadedCount) << c.name;
            EXPECT_EQ(logs.count(Log::Level::Info, u"migrated local memories to server"_s, u"memories"_s), 1) << c.name;
            const auto patchRequest = fixture.requests("/api/memories");
            // The migration reads before it writes, so the PATCH is not the first request. The
            // search always finds one, because the number of uploads was asserted above.
            const auto it = std::find_if(patchRequest.begin(), patchRequest.end(), [](const auto& r) { return r.method == "PATCH"; });
            const QJsonObject body = it->json();
            EXPECT_EQ(body.value(u"enabled_presets"_s), QJsonArray{}) << c.name;
            // The case with old text: it arrives as a single enabled memory under a fixed label.
            if (*c.uploadedCount == 1) {
                const QJsonObject uploaded = body.value(u"custom_memories"_s).toArray().at(0).toObject();
                EXPECT_EQ(uploaded.value(u"label"_s).toString(), u"My preferences"_s);
                EXPECT_EQ(uploaded.value(u"instruction"_s).toString(), repeat(u"w"_s, 1000));
                EXPECT_TRUE(uploaded.value(u"enabled"_s).toBool());
            }
        }
        if (c.failFetch) {
            EXPECT_EQ(logs.count(Log::Level::Error, u"migration failed: server(status: 500)"_s, u"memories"_s), 1);
            EXPECT_FALSE(fresh.syncUnavailable());  // the load's own read still worked
        }
        if (!c.oldText && !c.oldList) continue;
        // Nothing to do: no request beyond the load's own read.
        if (c.migrated && c.oldKeysKept && !c.uploadedCount && c.serviceHas.isEmpty() && !c.presetEnabled)
            EXPECT_EQ(fixture.requests("/api/memories").size(), 1u) << c.name;
    }
}
