/*
 * Drives CVInsightsView over a real InsightsStore whose answers come from the fixture service, and
 * checks which state the page shows and which numbers it counts to. A summary() body is scripted
 * for one request, the store loads it, and the page is then read through its accessors. The page
 * follows the same store across loads, so a test can build it before or after the first answer.
 * Tests of the count take over the clock and step it by hand.
 */
#include "PagesTestSupport.h"
#include "core/Scheduler.h"
#include "data/InsightsStore.h"
#include "design/CVButton.h"
#include "pages/CVCountUp.h"
#include "pages/CVInsightsView.h"

using namespace corvane;
using namespace Qt::StringLiterals;
using corvane::test::FixtureService;

namespace {

// Registered while globals are initialised, so it is in place before the tests run; googletest
// owns and deletes the object.
const auto* zoneEnvironment = ::testing::AddGlobalTestEnvironment(new test::FixedZoneAndLocale);

// The order matters: tests click pills by index, 0 for the week and 2 for all time.
const QStringList periodKeys{u"This week"_s, u"This month"_s, u"All time"_s};

// The two streaks are fixed, distinctive numbers, so a tile that showed one could not be mistaken
// for another value.
QJsonObject summary(qint64 total, qint64 today, qint64 week, qint64 month, qint64 active) {
    return {{u"total"_s, total},          {u"today"_s, today},        {u"last7Days"_s, week},
            {u"last30Days"_s, month},     {u"activeDays"_s, active},  {u"currentStreak"_s, 987654},
            {u"longestStreak"_s, 876543}};
}

class InsightsViewTest : public test::PageTest {
protected:
    // The reply is scripted before the load starts, and await returns only when the load is over,
    // so callers can check the page straight away.
    void loadWith(FixtureService::Reply reply) {
        fixture.scriptOnce("GET", "/api/insights/summary", reply);
        test::await(store.load());
    }
    std::unique_ptr<CVInsightsView> page() {
        auto view = std::make_unique<CVInsightsView>(store, u"This month"_s, periodKeys);
        view->resize(900, 700);
        view->show();
        return view;
    }
    InsightsStore store;
};

TEST_F(InsightsViewTest, LoadingLineEmptyStateOrData) {
    auto view = page();
    // Nothing loaded yet and not loading.
    EXPECT_EQ(view->content(), CVInsightsView::Content::empty);
    EXPECT_EQ(view->emptyStateCaps(), (QStringList{u"Ctrl"_s, u"Alt"_s, u"Space"_s}));
    EXPECT_FALSE(view->pillsShown());

    auto slow = FixtureService::json(200, summary(5, 1, 2, 3, 4));
    slow.delaySeconds = 0.3;
    fixture.scriptOnce("GET", "/api/insights/summary", slow);
    bool done = false;
    // Started without waiting, so the test can look at the page during the 0.3 second delay. The
    // lambda writes to locals by reference, which is why the test waits for done before going on.
    startTask([&]() -> QCoro::Task<> {
        co_await store.load();
        done = true;
    });
    ASSERT_TRUE(test::waitUntil([&] { return store.isLoading(); }));
    EXPECT_EQ(view->content(), CVInsightsView::Content::loading);
    EXPECT_EQ(view->placeholderTitle(), u"Loading your activity…"_s);
    EXPECT_FALSE(view->pillsShown());
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_EQ(view->content(), CVInsightsView::Content::data);
    EXPECT_TRUE(view->pillsShown());

    // A summary without activity is empty, also while the next load runs.
    loadWith(FixtureService::json(200, summary(0, 0, 0, 0, 0)));
    EXPECT_EQ(view->content(), CVInsightsView::Content::empty);
    auto slowZero = FixtureService::json(200, summary(0, 0, 0, 0, 0));
    slowZero.delaySeconds = 0.3;
    fixture.scriptOnce("GET", "/api/insights/summary", slowZero);
    done = false;
    startTask([&]() -> QCoro::Task<> {
        co_await store.load();
        done = true;
    });
    ASSERT_TRUE(test::waitUntil([&] { return store.isLoading(); }));
    EXPECT_EQ(view->content(), CVInsightsView::Content::empty);
    EXPECT_EQ(view->placeholderTitle(), u"No insights yet"_s);
    ASSERT_TRUE(test::waitUntil([&] { return done; }));

    // A failed load clears the summary: empty again, no error shown.
    loadWith(FixtureService::json(200, summary(5, 1, 2, 3, 4)));
    ASSERT_EQ(view->content(), CVInsightsView::Content::data);
    loadWith(FixtureService::json(500, std::string("oops")));
    EXPECT_EQ(view->content(), CVInsightsView::Content::empty);
    EXPECT_EQ(view->count(), nullptr);
}

TEST_F(InsightsViewTest, HeadlineCountsThePeriodAndTilesStayPut) {
    // Must exist before the page, so that the count's time moves only with advance(). Animations
    // are switched on because SetUp turns them off.
    ScopedManualScheduler clock;
    theme::setAnimationsEnabled(true);
    loadWith(FixtureService::json(200, summary(12345, 7, 2, 3, 40)));
    auto view = page();
    ASSERT_NE(view->count(), nullptr);
    EXPECT_EQ(view->headlineCaption(), u"prompts sharpened this month"_s);
    EXPECT_EQ(view->count()->text(), u"0"_s);
    clock.scheduler.advance(0.95);
    EXPECT_EQ(view->count()->text(), u"3"_s);

    const QList<QPair<QString, QString>> tiles{{u"Today"_s, u"7"_s}, {u"This week"_s, u"2"_s}, {u"Active days"_s, u"40"_s}};
    EXPECT_EQ(view->tiles(), tiles);

    // "All time" runs on from 3; the caption and the selected pill follow.
    view->pills().at(2)->click();
    EXPECT_EQ(view->period(), u"All time"_s);
    EXPECT_EQ(view->headlineCaption(), u"prompts sharpened all time"_s);
    // The click alone moves nothing: the run starts from the number on show, here 3, and needs the
    // clock.
    EXPECT_EQ(view->count()->text(), u"3"_s);
    clock.scheduler.advance(0.3);
    const double midway = view->count()->value();
    EXPECT_GT(midway, 3);
    EXPECT_LT(midway, 12345);
    clock.scheduler.advance(0.7);
    EXPECT_EQ(view->count()->text(), u"12,345"_s);

    // Also counts down: from 12,345 to the week's 2 within one second.
    view->pills().at(0)->click();
    clock.scheduler.advance(1);
    EXPECT_EQ(view->count()->text(), u"2"_s);
    // The week tile shows the last seven days whatever the period; streaks never show.
    EXPECT_EQ(view->tiles(), tiles);
    for (const auto& [label, value] : view->tiles()) {
        EXPECT_NE(value, u"987,654"_s);
        EXPECT_NE(value, u"876,543"_s);
    }

    // A large tile value is grouped.
    loadWith(FixtureService::json(200, summary(20000, 12345, 2, 3, 40)));
    EXPECT_EQ(view->tiles().at(0).second, u"12,345"_s);
}

TEST_F(InsightsViewTest, TheCountStartsAgainWhenTheDataViewReturns) {
    ScopedManualScheduler clock;
    theme::setAnimationsEnabled(true);
    loadWith(FixtureService::json(200, summary(5, 1, 2, 3, 4)));
    auto view = page();
    clock.scheduler.advance(1);
    EXPECT_EQ(view->count()->text(), u"3"_s);
    // The zero summary takes the data view away. The summaries before and after it both have 3 for
    // the month, so only a count begun again can read 0 below.
    loadWith(FixtureService::json(200, summary(0, 0, 0, 0, 0)));
    loadWith(FixtureService::json(200, summary(9, 1, 2, 3, 4)));
    QCoreApplication::processEvents();
    ASSERT_NE(view->count(), nullptr);
    EXPECT_EQ(view->count()->text(), u"0"_s);
    clock.scheduler.advance(1);
    EXPECT_EQ(view->count()->text(), u"3"_s);
}

}  // namespace
