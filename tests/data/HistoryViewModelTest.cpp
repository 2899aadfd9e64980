/*
 * Checks how the history view model combines three sources: the snapshot kept on disk per user,
 * the history switch from the profile, and the list from the service. A new model shows the
 * current user's snapshot at once; load() then asks for the switch, fetches the list if history is
 * on, and stores the result. The fixture class lets a test change the user, hold back the profile
 * or the list, and so look at the model in the middle of a load. The remaining tests cover the
 * snapshot store, the default services and the failure sentences.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "DataTestSupport.h"
#include "QtTestSupport.h"
#include "core/Scheduler.h"

#include <QCoroTimer>
#include "core/UserDefaults.h"
#include "data/HistoryFeedCache.h"
#include "data/HistoryViewModel.h"
#include "routes/FixtureRoutes.h"

using namespace corvane;
using namespace Qt::StringLiterals;
using corvane::test::FixtureService;
using Item = HistoryClient::Item;
using Snapshot = HistoryFeedCache::Snapshot;

namespace {

// Dereferences the decoded item unchecked, so the canned JSON must be decodable for any id passed
// in.
Item item(const QString& id) { return *Item::fromJson(test::routes::cannedHistoryItem(id)); }

// Reduces a list to its ids in order, so one comparison covers content and sequence.
QStringList ids(const QList<Item>& list) {
    QStringList out;
    for (const auto& i : list) out << i.id;
    return out;
}

class HistoryViewModelTest : public test::ServiceTest {
protected:
    // The profile's answer: the history switch or a failure text. While
    // `holdProfile` is set the answer waits.
    HistoryViewModel::Services services() {
        // The lambdas read the fixture's members at each call instead of copying them, so
        // assigning `user` or `profile` in a test also affects models that already exist. They
        // capture the fixture itself, so a model must not outlive it.
        return {[this] { return user; },
                [this](CancelToken) -> QCoro::Task<std::expected<bool, QString>> {
                    while (holdProfile) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
                    // Reached only once the hold is lifted, and `profile` is read here, not when
                    // the call began. Waiting sleeps on the event loop, so the test must let the
                    // loop run, as test::await does, before the answer can arrive.
                    ++profileCalls;
                    co_return profile;
                }};
    }
    // Models made in one test share the same defaults, so a second one stands for the next launch
    // of the program.
    std::unique_ptr<HistoryViewModel> makeModel() { return std::make_unique<HistoryViewModel>(services(), defaults); }
    std::optional<Snapshot> stored(const QString& userId) { return HistoryFeedCache::load(userId, defaults); }
    // A load whose list ("a-1") arrives once the test releases `listAnswer`.
    QCoro::Task<> loadWithSlowList(HistoryViewModel& model) {
        // Not a coroutine itself: the answer is scripted first and the task of load() is handed
        // on. QCoro tasks start running when called, so the script has to be in place before
        // load().
        auto slow = FixtureService::json(200, QJsonObject{{u"history"_s, QJsonArray{test::routes::cannedHistoryItem(u"a-1"_s)}}});
        slow.heldUntil = listAnswer.gate();
        fixture.scriptOnce("GET", "/api/history", slow);
        return model.load();
    }

    // Must be declared before `defaults`, which builds its file path from it. Members are
    // destroyed in reverse order, so the directory also outlasts the settings object that writes
    // into it.
    QTemporaryDir dir;
    UserDefaults defaults{dir.path() + u"/prefs.ini"_s};
    std::optional<QString> user = u"user-a"_s;
    std::expected<bool, QString> profile = true;
    bool holdProfile = false;
    int profileCalls = 0;
    // The slow list's answer goes once the test has changed what it needs to.
    FixtureService::HeldAnswer listAnswer;
};

}  // namespace

TEST(HistoryFeedCacheTest, SnapshotCodingAndPerUserKeys) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.path() + u"/p.ini"_s);
    const Snapshot snapshot{true, {item(u"a"_s), item(u"b"_s)}};
    HistoryFeedCache::save(u"u1"_s, snapshot, defaults);
    // History switched off with no items is a snapshot in its own right and must load as one, not
    // as "nothing stored".
    HistoryFeedCache::save(u"u2"_s, {false, {}}, defaults);
    EXPECT_EQ(HistoryFeedCache::load(u"u1"_s, defaults), snapshot);
    EXPECT_EQ(HistoryFeedCache::load(u"u2"_s, defaults), (Snapshot{false, {}}));
    // Spells the key out instead of calling key(), so a change of the prefix, which would orphan
    // the snapshots already on disk, makes the test fail.
    EXPECT_TRUE(defaults.data(u"Corvane.historyFeedCache.v1.u1"_s));

    // Both fields are required, and one undecodable item spoils the whole snapshot, as it does for
    // the service's list.
    const struct {
        const char* name;
        QByteArray stored;
    } broken[] = {
        {"no items", R"({"historyEnabled":true})"},
        {"no historyEnabled", R"({"items":[]})"},
        {"bad item", R"({"historyEnabled":true,"items":[{"id":"x"}]})"},
        {"not JSON", "garbage"},
    };
    for (const auto& b : broken) {
        defaults.setData(HistoryFeedCache::key(u"u3"_s), b.stored);
        EXPECT_FALSE(HistoryFeedCache::load(u"u3"_s, defaults)) << b.name;
        EXPECT_TRUE(defaults.contains(HistoryFeedCache::key(u"u3"_s))) << b.name;  // left in place
    }
    // Clearing without a user must touch nobody's entry; u2 is still there at the end.
    HistoryFeedCache::clear(std::nullopt, defaults);
    HistoryFeedCache::clear(u"u1"_s, defaults);
    EXPECT_FALSE(HistoryFeedCache::load(u"u1"_s, defaults));
    EXPECT_TRUE(HistoryFeedCache::load(u"u2"_s, defaults));
}

TEST_F(HistoryViewModelTest, FirstLoadShowsTheSpinnerThenTheListAndWritesTheSnapshot) {
    auto model = makeModel();
    // Having nothing to show is not enough for the spinner; a load must be running as well.
    EXPECT_FALSE(model->showsFirstLoad());
    holdProfile = true;
    auto loading = model->load();
    // Checked without letting the event loop run, so load() must set this state before it first
    // waits.
    EXPECT_TRUE(model->showsFirstLoad());
    holdProfile = false;
    // The task can only be moved. Waiting for it here also keeps the model alive until the load
    // has finished with it.
    test::await(std::move(loading));
    EXPECT_FALSE(model->showsFirstLoad());
    EXPECT_EQ(ids(model->items()), (QStringList{u"h-2"_s, u"h-1"_s}));
    EXPECT_EQ(model->historyEnabled(), true);
    EXPECT_FALSE(model->inlineError());
    EXPECT_EQ(model->cacheUserId(), u"user-a"_s);
    // Compares with the model's own items, so what was stored is exactly what is shown.
    EXPECT_EQ(stored(u"user-a"_s), (Snapshot{true, model->items()}));
}

TEST_F(HistoryViewModelTest, SnapshotShowsAtOnceAndAFailingReloadKeepsIt) {
    // Saved before the model is made, because the constructor is what reads it.
    HistoryFeedCache::save(u"user-a"_s, {true, {item(u"s1"_s)}}, defaults);
    auto model = makeModel();
    EXPECT_EQ(ids(model->items()), QStringList{u"s1"_s});
    EXPECT_EQ(model->historyEnabled(), true);
    EXPECT_EQ(model->cacheUserId(), u"user-a"_s);

    QSignalSpy loading(model.get(), &HistoryViewModel::isLoadingChanged);
    fixture.scriptOnce("GET", "/api/history", FixtureService::json(500, std::string()));
    holdProfile = true;
    auto reload = model->load();
    EXPECT_FALSE(model->isLoading());  // something on screen: no spinner
    holdProfile = false;
    test::await(std::move(reload));
    // A failed refresh is silent while a list is visible: the old items stay, no error appears and
    // the stored snapshot is not overwritten.
    EXPECT_EQ(ids(model->items()), QStringList{u"s1"_s});
    EXPECT_FALSE(model->inlineError());
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(stored(u"user-a"_s), (Snapshot{true, {item(u"s1"_s)}}));

    // The profile failing with the list on screen is silent too.
    profile = std::unexpected(u"The server rejected the request (status 502)."_s);
    test::await(model->load());
    EXPECT_FALSE(model->inlineError());
    EXPECT_EQ(model->items().size(), 1);
}

TEST_F(HistoryViewModelTest, HistoryOffIsRememberedForTheNextLaunch) {
    HistoryFeedCache::save(u"user-a"_s, {true, {item(u"s1"_s)}}, defaults);
    profile = false;
    auto model = makeModel();
    test::await(model->load());
    EXPECT_TRUE(model->items().isEmpty());
    EXPECT_EQ(model->historyEnabled(), false);
    // With the switch off the list is not even requested, so the old items go because of the
    // profile's answer alone.
    EXPECT_EQ(fixture.count("/api/history"), 0);
    EXPECT_EQ(stored(u"user-a"_s), (Snapshot{false, {}}));
    auto next = makeModel();
    EXPECT_EQ(next->historyEnabled(), false);
    // A remembered "off" counts as known content, so the next model has something to show and
    // needs no first-load spinner.
    EXPECT_FALSE(next->showsFirstLoad());
}

TEST_F(HistoryViewModelTest, FailuresWithNothingOnScreenShowTheirText) {
    auto model = makeModel();
    fixture.scriptOnce("GET", "/api/history", FixtureService::json(500, std::string()));
    test::await(model->load());
    // The profile had answered before the list failed, so the switch is known even though there
    // are no items. No snapshot is written for such a half result.
    EXPECT_EQ(model->historyEnabled(), true);
    EXPECT_TRUE(model->items().isEmpty());
    EXPECT_EQ(model->inlineError(), u"The server rejected the request (status 500)."_s);
    EXPECT_FALSE(model->isLoading());
    EXPECT_FALSE(stored(u"user-a"_s));

    auto fresh = makeModel();
    profile = std::unexpected(u"You need to sign in first."_s);
    test::await(fresh->load());
    EXPECT_EQ(fresh->inlineError(), u"You need to sign in first."_s);
    // Tests the optional for absence: the switch is unknown. History being off would be a present
    // false, which is why other tests compare with EXPECT_EQ.
    EXPECT_FALSE(fresh->historyEnabled());
    EXPECT_FALSE(fresh->isLoading());

    // The next load clears the text before it starts.
    profile = true;
    holdProfile = true;
    auto again = fresh->load();
    // Holding the profile freezes the load at its first wait, which shows that the text is cleared
    // up front and not on success.
    EXPECT_FALSE(fresh->inlineError());
    holdProfile = false;
    test::await(std::move(again));
}

TEST_F(HistoryViewModelTest, WithoutAUserNothingIsWritten) {
    user.reset();
    auto model = makeModel();
    test::await(model->load());
    EXPECT_EQ(model->items().size(), 2);
    EXPECT_FALSE(model->cacheUserId());
    // A missing user must not be filed under an empty id either, where the next person without a
    // user would find the list.
    EXPECT_FALSE(defaults.contains(HistoryFeedCache::key(QString())));
}

TEST_F(HistoryViewModelTest, DeleteAndClearAll) {
    auto model = makeModel();
    test::await(model->load());
    // Attached after the load, so it counts only the changes announced by the deletes.
    QSignalSpy itemsSpy(model.get(), &HistoryViewModel::itemsChanged);

    // Not in the list but gone at the service: list unchanged, snapshot written again.
    HistoryFeedCache::clear(u"user-a"_s, defaults);
    // The snapshot was removed just before, so finding one afterwards proves that this delete
    // wrote it.
    test::await(model->deleteItem(u"elsewhere"_s));
    EXPECT_EQ(model->items().size(), 2);
    EXPECT_EQ(itemsSpy.count(), 1);  // announced although equal
    EXPECT_TRUE(stored(u"user-a"_s));

    test::await(model->deleteItem(u"h-2"_s));
    EXPECT_EQ(ids(model->items()), QStringList{u"h-1"_s});
    EXPECT_EQ(stored(u"user-a"_s)->items.size(), 1);

    // A refused delete keeps the item on screen: the list changes only after the service has
    // agreed.
    fixture.scriptOnce("DELETE", "/api/history/h-1", FixtureService::json(500, std::string()));
    test::await(model->deleteItem(u"h-1"_s));
    EXPECT_EQ(model->inlineError(), u"The server rejected the request (status 500)."_s);
    EXPECT_EQ(model->items().size(), 1);

    fixture.scriptOnce("DELETE", "/api/history", FixtureService::json(401, std::string()));
    test::await(model->clearAll());
    EXPECT_EQ(model->inlineError(), u"Your session expired. Please sign in again."_s);
    EXPECT_EQ(model->items().size(), 1);

    test::await(model->clearAll());
    EXPECT_TRUE(model->items().isEmpty());
    // Clearing removes the items but leaves the switch on, unlike the snapshot of a user who
    // turned history off.
    EXPECT_EQ(stored(u"user-a"_s), (Snapshot{true, {}}));
    EXPECT_EQ(model->inlineError(), u"Your session expired. Please sign in again."_s);  // deletes do not clear it first
}

TEST_F(HistoryViewModelTest, ResetRemovesOnlyThatUsersSnapshot) {
    HistoryFeedCache::save(u"user-a"_s, {true, {item(u"s1"_s)}}, defaults);
    HistoryFeedCache::save(u"user-b"_s, {true, {item(u"b1"_s)}}, defaults);
    auto model = makeModel();
    // Gives reset() an expanded row to forget, so the check on it below means something.
    model->setExpandedId(u"s1"_s);
    model->reset();
    EXPECT_TRUE(model->items().isEmpty());
    EXPECT_FALSE(model->historyEnabled());
    EXPECT_FALSE(model->expandedId());
    EXPECT_FALSE(model->cacheUserId());
    EXPECT_FALSE(model->isLoading());
    EXPECT_FALSE(stored(u"user-a"_s));
    EXPECT_TRUE(stored(u"user-b"_s));
}

TEST_F(HistoryViewModelTest, ABrokenSnapshotIsIgnoredAndReplaced) {
    defaults.setData(HistoryFeedCache::key(u"user-a"_s), R"({"historyEnabled":true})");
    auto model = makeModel();
    EXPECT_TRUE(model->items().isEmpty());
    EXPECT_FALSE(model->historyEnabled());
    // No user is attached to the model when the snapshot cannot be read, just as if none were
    // stored.
    EXPECT_FALSE(model->cacheUserId());
    test::await(model->load());
    EXPECT_EQ(stored(u"user-a"_s)->items.size(), 2);
}

TEST_F(HistoryViewModelTest, ResultsForAUserNoLongerSignedInAreDropped) {
    // Sign-out while the list request is on its way.
    auto model = makeModel();
    auto loading = loadWithSlowList(*model);
    // Waits until the service has the request. Signing out earlier could end the load before the
    // list is asked for, and the late answer would never be tested.
    ASSERT_TRUE(test::waitUntil([&] { return fixture.count("/api/history") == 1; }));
    user.reset();
    model->reset();
    listAnswer.release();
    test::await(std::move(loading));
    EXPECT_TRUE(model->items().isEmpty());
    EXPECT_FALSE(model->historyEnabled());
    EXPECT_FALSE(model->isLoading());
    EXPECT_FALSE(stored(u"user-a"_s));

    // Another user signs in while a delete of the first user's item is waiting.
    user = u"user-b"_s;
    HistoryFeedCache::save(u"user-b"_s, {true, {item(u"b1"_s)}}, defaults);
    // Loads b's snapshot into the reset model, which ties the list to user b for the steps that
    // follow.
    model->hydrateFromCache();
    // A gate of its own, since the fixture's was already released for the list.
    FixtureService::HeldAnswer deleteAnswer;
    auto slowDelete = FixtureService::json(204, std::string());
    slowDelete.heldUntil = deleteAnswer.gate();
    fixture.scriptOnce("DELETE", "/api/history", slowDelete);
    auto clearing = model->clearAll();
    // Two, because the recording still holds the list request from the first half.
    ASSERT_TRUE(test::waitUntil([&] { return fixture.requests("/api/history").size() == 2; }));
    user = u"user-c"_s;
    deleteAnswer.release();
    test::await(std::move(clearing));
    // The service did confirm the delete, yet its result is dropped because the user is now c.
    // Applying it would empty b's list or write a snapshot under c's name.
    EXPECT_EQ(ids(model->items()), QStringList{u"b1"_s});
    EXPECT_FALSE(stored(u"user-c"_s));
    EXPECT_EQ(stored(u"user-b"_s)->items.size(), 1);
}

TEST_F(HistoryViewModelTest, ANewUserNeverSeesThePreviousUsersList) {
    // A first load dropped because the user changed still ends (the
    // settings window keeps "Refresh" disabled while it runs).
    auto model = makeModel();
    auto loading = loadWithSlowList(*model);
    ASSERT_TRUE(test::waitUntil([&] { return fixture.count("/api/history") == 1; }));
    EXPECT_TRUE(model->isLoading());
    // Changes the user without calling reset(), so the load itself has to notice that the answer
    // belongs to someone else.
    user = u"user-b"_s;
    listAnswer.release();
    test::await(std::move(loading));
    EXPECT_TRUE(model->items().isEmpty());
    EXPECT_FALSE(model->isLoading());
    EXPECT_FALSE(stored(u"user-a"_s));
    EXPECT_FALSE(stored(u"user-b"_s));

    // A list held for user b is not shown to user c: the next load starts
    // from c's own snapshot, and b's snapshot stays for b.
    test::await(model->load());
    ASSERT_EQ(model->items().size(), 2);
    // An expanded row of user b, which must not carry over to the list of user c.
    model->setExpandedId(model->items().front().id);
    HistoryFeedCache::save(u"user-c"_s, {true, {item(u"c1"_s)}}, defaults);
    user = u"user-c"_s;
    holdProfile = true;
    auto next = model->load();
    // The swap to c's snapshot happens before the load first waits. With the profile held, this is
    // what c would see on a slow connection.
    EXPECT_EQ(ids(model->items()), QStringList{u"c1"_s});
    EXPECT_FALSE(model->expandedId());
    EXPECT_EQ(model->cacheUserId(), u"user-c"_s);
    EXPECT_EQ(stored(u"user-b"_s)->items.size(), 2);
    holdProfile = false;
    test::await(std::move(next));
    // The two items from the service have replaced c1, on screen and in c's snapshot.
    EXPECT_EQ(model->items().size(), 2);
    EXPECT_EQ(stored(u"user-c"_s)->items.size(), 2);
}

TEST_F(HistoryViewModelTest, DefaultServicesReadTheHistorySwitchFromTheProfile) {
    using Switch = std::expected<bool, QString>;
    // Takes the real service function out of the defaults, so the test goes through the fixture's
    // profile route and not through the fixture class's own switch.
    const auto historySwitch = HistoryViewModel::defaultServices().historyEnabled;
    EXPECT_EQ(test::await(historySwitch({})), Switch(true));
    EXPECT_EQ(fixture.requests("/api/profiles_user").front().header("Authorization"), std::optional<std::string>("Bearer tok-1"));

    fixture.scriptOnce("GET", "/api/profiles_user", FixtureService::json(500, std::string()));
    EXPECT_EQ(test::await(historySwitch({})), Switch(std::unexpected(u"The server rejected the request (status 500)."_s)));

    signOut();
    EXPECT_EQ(test::await(historySwitch({})), Switch(std::unexpected(u"You need to sign in first."_s)));
    // The first answer and the failed one make two; the signed-out call was refused without a
    // request.
    EXPECT_EQ(fixture.count("/api/profiles_user"), 2);
}

// What the pages show for a failure: a sentence, never the error's identifier.
TEST(ServiceErrorText, EveryKindOfFailureReadsAsASentence) {
    // A 401 gets its own sentence, while 500 shows its number. The texts inside DecodeError and
    // InvalidRequest, such as "bad id", stay out of the sentence and remain a matter for the
    // diagnostic text.
    const struct {
        ServiceError error;
        QString text;
    } cases[] = {
        {NetworkError::notSignedIn(), u"You need to sign in first."_s},
        {NetworkError::server(500), u"The server rejected the request (status 500)."_s},
        {NetworkError::server(401), u"Your session expired. Please sign in again."_s},
        {TransportError{TransportError::Kind::Timeout, QNetworkReply::TimeoutError, {}}, u"The request timed out."_s},
        {json::DecodeError{u"No value associated with key \"history\"."_s}, u"The server's answer could not be read."_s},
        {InvalidRequest{u"bad id"_s}, u"The request could not be made."_s},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.userText(), c.text) << c.error.diagnosticText().toStdString();
}
