/*
 * Checks that an activity summary is accepted only when every number in it is present and whole,
 * and that a failed load leaves no old summary behind. The first test feeds bytes straight to the
 * decoder. The others run a store against the fixture service: they await a load, then look at the
 * summary, the loading flag, the signals and the requests that went out.
 */
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "DataTestSupport.h"
#include "QtTestSupport.h"
#include "data/InsightsStore.h"
#include "routes/FixtureRoutes.h"

using namespace corvane;
using namespace Qt::StringLiterals;
using corvane::test::FixtureService;

TEST(ActivitySummaryTest, EveryKeyIsARequiredWholeNumber) {
    const QJsonObject full = test::routes::cannedActivitySummary();
    const auto decoded = ActivitySummary::decode(QJsonDocument(full).toJson());
    ASSERT_TRUE(decoded);
    // The seven expected values all differ, so two fields read from each other's keys would fail
    // here.
    EXPECT_EQ(*decoded, (ActivitySummary{128, 3, 21, 77, 40, 4, 12}));

    QJsonObject extra = full;
    extra.insert(u"bestDay"_s, u"Monday"_s);
    EXPECT_TRUE(ActivitySummary::decode(QJsonDocument(extra).toJson()));

    for (const QString& key : full.keys()) {
        QJsonObject missing = full, fractional = full, text = full, null = full;
        missing.remove(key);
        // 2.5 is a valid JSON number, so its refusal shows that a fraction is not cut down to 2.
        fractional.insert(key, 2.5);
        text.insert(key, u"3"_s);
        null.insert(key, QJsonValue::Null);
        for (const auto* bad : {&missing, &fractional, &text, &null})
            EXPECT_FALSE(ActivitySummary::decode(QJsonDocument(*bad).toJson())) << key.toStdString();
    }
    EXPECT_FALSE(ActivitySummary::decode("[]"));
}

class InsightsStoreTest : public test::ServiceTest {};

TEST_F(InsightsStoreTest, LoadFillsAndAnyFailureClears) {
    InsightsStore store;
    QSignalSpy summarySpy(&store, &InsightsStore::summaryChanged);
    QSignalSpy loadingSpy(&store, &InsightsStore::isLoadingChanged);

    test::await(store.load());
    ASSERT_TRUE(store.summary());
    EXPECT_EQ(store.summary()->total, 128);
    EXPECT_FALSE(store.isLoading());
    EXPECT_EQ(fixture.requests("/api/insights/summary").at(0).header("Authorization"), std::optional<std::string>("Bearer tok-1"));

    // An equal summary is still announced.
    test::await(store.load());
    EXPECT_EQ(summarySpy.count(), 2);
    // Each load turns the flag on and off again, so two loads make four signals.
    EXPECT_EQ(loadingSpy.count(), 4);

    QJsonObject zero = test::routes::cannedActivitySummary();
    zero.insert(u"total"_s, 0);
    QJsonObject lacking = zero;
    lacking.remove(u"longestStreak"_s);
    // The good replies come just before the 401 and the 500, so those failures find a summary to
    // clear. A total of 0 still counts as a summary.
    const struct {
        FixtureService::Reply reply;
        bool summary;
    } cases[] = {
        {FixtureService::json(200, zero), true},
        {FixtureService::json(401, std::string("{}")), false},
        {FixtureService::json(200, lacking), false},
        {FixtureService::json(200, zero), true},
        {FixtureService::json(500, std::string("oops")), false},
    };
    for (const auto& c : cases) {
        fixture.scriptOnce("GET", "/api/insights/summary", c.reply);
        test::await(store.load());
        EXPECT_EQ(store.summary().has_value(), c.summary) << c.reply.status;
        EXPECT_FALSE(store.isLoading());
    }
}

TEST_F(InsightsStoreTest, SignedOutSendsNothingAndClears) {
    InsightsStore store;
    test::await(store.load());
    ASSERT_TRUE(store.summary());
    signOut();
    // Drops the request of the first load, so the last check sees only what the signed-out load
    // sent.
    fixture.clearRequests();
    test::await(store.load());
    EXPECT_FALSE(store.summary());
    EXPECT_FALSE(store.isLoading());
    EXPECT_TRUE(fixture.requests().empty());
}
