/*
 * Covers the history page from its static helpers up to live use. Count labels and day groups are
 * checked as plain functions with a fixed "now"; after that a page is built over a model, and the
 * tests read which card or list it shows as the model loads, fails, is cleared or is switched off.
 * Two kinds of time are in play: a manual scheduler supplies the wall clock for day titles, while
 * server replies come from a fixture and are waited for through the event loop.
 */
#include <QAbstractButton>
#include <QTimeZone>

#include "PagesTestSupport.h"
#include "core/Scheduler.h"
#include "design/CVButton.h"
#include "design/CVText.h"
#include "pages/CVHistoryView.h"
#include "pages/Divider.h"
#include "pages/RewriteRows.h"

using namespace corvane;
using namespace Qt::StringLiterals;
using corvane::test::FixtureService;
using Item = HistoryClient::Item;

namespace {

const auto* zoneEnvironment = ::testing::AddGlobalTestEnvironment(new test::FixedZoneAndLocale);

// Reduces items to their ids, so a comparison covers membership and order in one step.
QStringList ids(const QList<Item>& items) {
    QStringList out;
    for (const Item& i : items) out << i.id;
    return out;
}

// 2026-12-14 12:00 in Berlin.
QDateTime noonInBerlin() { return QDateTime(QDate(2026, 12, 14), QTime(12, 0), QTimeZone("Europe/Berlin")); }

// Adds to the shared page fixture a record of which items were opened, in click order.
class HistoryViewTest : public test::PageTest {
protected:
    // The page works on the caller's model, so tests create the model first and let the view be
    // destroyed before it.
    std::unique_ptr<CVHistoryView> page(HistoryViewModel& model) {
        return std::make_unique<CVHistoryView>(model, [this](const Item& item) { opened << item.id; });
    }
    QStringList opened;
};

TEST(HistoryViewCount, CapsuleCountsRewrites) {
    const struct {
        // 99 is the last exact count; from 100 on the label stops counting and reads "100+".
        qsizetype n;
        const char* text;
    } cases[] = {{1, "1 rewrite"}, {2, "2 rewrites"}, {99, "99 rewrites"}, {100, "100+ rewrites"}, {1234, "100+ rewrites"}};
    for (const auto& c : cases) EXPECT_EQ(CVHistoryView::countLabel(c.n), QString::fromLatin1(c.text)) << c.n;
}

TEST(HistoryViewDays, GroupsByLocalDayNewestFirstKeepingListOrder) {
    const QDateTime now = noonInBerlin();
    auto at = [](const QString& id, const QString& created) {
        Item i;
        i.id = id;
        i.created_at = created;
        return i;
    };
    // The list is deliberately out of order: the two items of today stand on either side of
    // yesterday's, and some times carry fractions of a second. Groups must therefore be gathered
    // by day, not by neighbouring entries.
    const QList<Item> items{
        at(u"older"_s, u"2024-03-05T10:00:00Z"_s),
        at(u"today-1"_s, u"2026-12-14T09:00:00Z"_s),
        at(u"yesterday"_s, u"2026-12-13T08:00:00.250Z"_s),
        // 23:30 UTC on the 13th is already the 14th in Berlin.
        at(u"today-2"_s, u"2026-12-13T23:30:00Z"_s),
        at(u"older-frac"_s, u"2024-03-05T10:00:00.123Z"_s),
        at(u"word"_s, u"someday"_s),
    };
    const auto groups = CVHistoryView::dayGroups(items, now);
    ASSERT_EQ(groups.size(), 4);
    // A letter sorts after every digit, so the undated group comes first.
    EXPECT_EQ(groups[0].title, u"Unknown date"_s);
    // With no day to use, the raw text itself becomes the key.
    EXPECT_EQ(groups[0].key, u"someday"_s);
    EXPECT_EQ(groups[1].title, u"Today"_s);
    // Inside a group the list order stays: today-1 comes before today-2 because it was listed
    // first, not because its time is later.
    EXPECT_EQ(ids(groups[1].items), (QStringList{u"today-1"_s, u"today-2"_s}));
    EXPECT_EQ(groups[2].title, u"Yesterday"_s);
    EXPECT_EQ(groups[3].title, u"Mar 5, 2024"_s);
    EXPECT_EQ(groups[3].key, u"2024-03-05"_s);
    EXPECT_EQ(ids(groups[3].items), (QStringList{u"older"_s, u"older-frac"_s}));

    // A bare date is no date-time: it keys by its text, which is the same day's
    // key, and names the group only when it comes first.
    const auto bareFirst = CVHistoryView::dayGroups({at(u"bare"_s, u"2024-03-05"_s), items[0]}, now);
    ASSERT_EQ(bareFirst.size(), 1);
    EXPECT_EQ(bareFirst[0].title, u"Unknown date"_s);
    EXPECT_EQ(ids(bareFirst[0].items), (QStringList{u"bare"_s, u"older"_s}));
    // Same two items the other way round: the dated one now comes first and gives the shared group
    // its title.
    const auto bareSecond = CVHistoryView::dayGroups({items[0], at(u"bare"_s, u"2024-03-05"_s)}, now);
    EXPECT_EQ(bareSecond[0].title, u"Mar 5, 2024"_s);

    // Undated items with different texts stay apart, each with its own key.
    const auto words = CVHistoryView::dayGroups({at(u"a"_s, u"soon"_s), at(u"b"_s, u"later"_s)}, now);
    ASSERT_EQ(words.size(), 2);
    EXPECT_NE(words[0].key, words[1].key);
}

TEST_F(HistoryViewTest, ChoosesOneCardOrTheList) {
    // First load: nothing known yet and the profile still answering.
    {
        auto model = historyModel();
        auto view = page(*model);
        // Holds back the profile answer, so the loading state lasts until the test lets go of it.
        holdProfile = true;
        bool done = false;
        // The coroutine writes to done and uses the model by reference, so the block must not end
        // before it has finished; the wait on done below ensures that.
        startTask([&]() -> QCoro::Task<> {
            co_await model->load();
            done = true;
        });
        // The card can only be checked once the load has really begun, which needs the event loop
        // to run.
        ASSERT_TRUE(test::waitUntil([&] { return model->isLoading(); }));
        EXPECT_EQ(view->state(), CVHistoryView::State::firstLoad);
        EXPECT_EQ(view->stateCardTitle(), u"Loading…"_s);
        EXPECT_TRUE(view->stateCardShowsSpinner());
        EXPECT_FALSE(view->countCapsuleShown());
        holdProfile = false;
        ASSERT_TRUE(test::waitUntil([&] { return done; }));
        // The fixture lists two rewrites.
        EXPECT_EQ(view->state(), CVHistoryView::State::list);
        EXPECT_EQ(view->countCapsuleText(), u"2 rewrites"_s);
    }
    // History off wins over items that are still there.
    {
        auto model = historyModel(false, {item(u"a"_s, u"2026-12-14T09:00:00Z"_s)});
        auto view = page(*model);
        EXPECT_EQ(view->stateCardTitle(), u"History is off"_s);
        EXPECT_EQ(view->stateCardSubtitle(),
                  u"Turn on “Save rewrite history” on the Prompt page to keep a 30-day, encrypted log of your rewrites."_s);
        EXPECT_EQ(view->state(), CVHistoryView::State::historyOff);
        EXPECT_FALSE(view->countCapsuleShown());
    }
    // A failed first load: the empty card, and its error stays unseen.
    {
        // An error in place of the profile value makes the load fail before any history is known.
        profile = std::unexpected(u"The server returned an unexpected response."_s);
        auto model = historyModel();
        auto view = page(*model);
        test::await(model->load());
        ASSERT_TRUE(model->inlineError());
        EXPECT_EQ(view->state(), CVHistoryView::State::empty);
        EXPECT_EQ(view->stateCardTitle(), u"No rewrites yet"_s);
        EXPECT_FALSE(view->stateCardShowsSpinner());
        // The model holds an error, yet the page shows none while the empty card is up. In the
        // list state the same kind of error does appear, as the clear test shows.
        EXPECT_TRUE(view->errorText().isEmpty());
        // The profile setting belongs to the fixture and outlives this block, so it is put back
        // for the next one.
        profile = true;
    }
    // The list with its count.
    {
        auto model = historyModel(true, {item(u"a"_s, u"2026-12-14T09:00:00Z"_s)});
        auto view = page(*model);
        EXPECT_EQ(view->state(), CVHistoryView::State::list);
        EXPECT_TRUE(view->stateCardTitle().isEmpty());
        EXPECT_TRUE(view->countCapsuleShown());
        EXPECT_EQ(view->countCapsuleText(), u"1 rewrite"_s);
    }
}

TEST_F(HistoryViewTest, SectionsHoldRowsWithDividersBetweenAndOpenTheirItem) {
    ScopedManualScheduler clock;
    // The page takes "today" from the scheduler's wall clock. It is set before the page is built,
    // so the first titles are already right.
    clock.scheduler.setWallTime(noonInBerlin().toSecsSinceEpoch());
    // The oldest item is listed first, yet today's section must come out on top.
    auto model = historyModel(true, {item(u"old"_s, u"2024-03-05T10:00:00Z"_s), item(u"t1"_s, u"2026-12-14T09:00:00Z"_s),
                                     item(u"t2"_s, u"2026-12-14T07:00:00Z"_s)});
    auto view = page(*model);
    const auto sections = view->sections();
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].title->text(), u"TODAY"_s);
    EXPECT_EQ(sections[1].title->text(), u"MAR 5, 2024"_s);
    ASSERT_EQ(sections[0].rows.size(), 2);
    // Dividers stand only between rows: two rows have one, a single row has none.
    EXPECT_EQ(sections[0].dividers.size(), 1);
    EXPECT_EQ(sections[1].dividers.size(), 0);
    EXPECT_EQ(pages::rewriteRows::itemOf(sections[0].rows[1])->id, u"t2"_s);

    pages::rewriteRows::openButtonOf(sections[0].rows[1])->click();
    pages::rewriteRows::openButtonOf(sections[1].rows[0])->click();
    // One click in each section shows that every row opens its own item, not the first of the
    // section or of the list.
    EXPECT_EQ(opened, (QStringList{u"t2"_s, u"old"_s}));
}

TEST_F(HistoryViewTest, DayTitlesMoveOnAtMidnightWhileThePageStaysOpen) {
    ScopedManualScheduler clock;
    // Thirty seconds before midnight: the first 20 s step ends at 23:59:50, still the same day,
    // and the second at 00:00:10 on the 15th.
    const QDateTime beforeMidnight(QDate(2026, 12, 14), QTime(23, 59, 30), QTimeZone("Europe/Berlin"));
    clock.scheduler.setWallTime(beforeMidnight.toSecsSinceEpoch());
    auto model = historyModel(true, {item(u"t"_s, u"2026-12-14T09:00:00Z"_s), item(u"y"_s, u"2026-12-13T09:00:00Z"_s)});
    auto view = page(*model);
    // Asks the page for its sections on each call, so a title from before midnight is never
    // compared by mistake.
    const auto titles = [&] {
        QStringList out;
        for (const auto& section : view->sections()) out << section.title->text();
        return out;
    };
    EXPECT_EQ(titles(), (QStringList{u"TODAY"_s, u"YESTERDAY"_s}));
    clock.scheduler.advance(20);
    EXPECT_EQ(titles(), (QStringList{u"TODAY"_s, u"YESTERDAY"_s}));
    clock.scheduler.advance(20);
    // Nothing touched the model or the page between the checks, so the new titles come from the
    // passing of time alone.
    EXPECT_EQ(titles(), (QStringList{u"YESTERDAY"_s, u"DEC 13, 2026"_s}));
    // And again the night after.
    clock.scheduler.advance(24 * 3600);
    EXPECT_EQ(titles(), (QStringList{u"DEC 14, 2026"_s, u"DEC 13, 2026"_s}));
}

TEST_F(HistoryViewTest, ClearAllEmptiesTheListOrShowsWhyNot) {
    auto model = historyModel(true, {item(u"a"_s, u"2026-12-14T09:00:00Z"_s), item(u"b"_s, u"2026-12-13T09:00:00Z"_s)});
    auto view = page(*model);
    ASSERT_TRUE(view->clearAllButton()->isEnabled());

    // The scripted failure answers one request only; later clears get the fixture's normal reply.
    fixture.scriptOnce("DELETE", "/api/history", FixtureService::json(500, std::string(R"({"error":"boom"})")));
    view->clearAllButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return model->inlineError().has_value(); }));
    EXPECT_EQ(view->state(), CVHistoryView::State::list);
    EXPECT_EQ(view->errorText(), *model->inlineError());
    EXPECT_FALSE(view->errorText().isEmpty());
    // A failed clear must not drop anything: both days are still listed beneath the error.
    EXPECT_EQ(view->sections().size(), 2);

    // Two quick presses send two clears; both end well.
    view->clearAllButton()->click();
    view->clearAllButton()->click();
    // The failed clear and the two quick ones make three requests. The items came ready-made with
    // the model, so no load adds to the count.
    ASSERT_TRUE(test::waitUntil([&] { return fixture.count("/api/history") == 3; }));
    ASSERT_TRUE(test::waitUntil([&] { return model->items().isEmpty(); }));
    // Lets events already queued run, so a needless extra request would have a chance to show up
    // in the count below.
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.count("/api/history"), 3);
    EXPECT_EQ(view->state(), CVHistoryView::State::empty);
    EXPECT_EQ(view->stateCardTitle(), u"No rewrites yet"_s);
    EXPECT_FALSE(view->clearAllButton()->isEnabled());
    EXPECT_FALSE(view->countCapsuleShown());
}

TEST_F(HistoryViewTest, ClearGoesOnAfterThePageIsGone) {
    auto model = historyModel(true, {item(u"a"_s, u"2026-12-14T09:00:00Z"_s)});
    auto view = page(*model);
    auto reply = FixtureService::json(204, std::string());
    // The delay keeps the reply on its way while the page is destroyed on the next lines.
    reply.delaySeconds = 0.2;
    fixture.scriptOnce("DELETE", "/api/history", reply);
    view->clearAllButton()->click();
    // The running clear must depend on the model and not on the page: the list still has to become
    // empty once the reply arrives.
    view.reset();
    ASSERT_TRUE(test::waitUntil([&] { return model->items().isEmpty(); }));
}

}  // namespace
