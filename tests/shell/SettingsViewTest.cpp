/*
 * Tests the history view: its count and title texts, the states it can be in, and what its rows'
 * buttons do. Views get their model from makeModel(), whose services read the fixture's fields
 * when called, so a test steers a load by changing profile or holdProfile, even while the load is
 * running. Items come from the fixture service or from a cache seeded in a temporary preferences
 * file. Loads and deletions finish asynchronously, so the tests wait on the model or the rows
 * before they check.
 */
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "DataTestSupport.h"
#include "QtTestSupport.h"
#include "core/Scheduler.h"

#include <QCoroTimer>
#include "core/UserDefaults.h"
#include "data/HistoryFeedCache.h"
#include "shell/settings/HistoryRow.h"
#include "shell/settings/HistoryView.h"
#include "shell/settings/SettingsView.h"
#include "design/CVButton.h"
#include "routes/FixtureRoutes.h"

using namespace corvane;
using namespace Qt::StringLiterals;
using corvane::test::FixtureService;
using Item = HistoryClient::Item;

namespace {

// Starts from the canned item, which has to parse, and replaces the two fields that titleText() is
// tested with.
Item itemWith(Item::Kind kind, std::optional<QString> intent) {
    Item item = *Item::fromJson(test::routes::cannedHistoryItem(u"x"_s));
    item.kind = kind;
    item.intent = std::move(intent);
    return item;
}

class SettingsViewTest : public test::ServiceTest {
protected:
    std::unique_ptr<HistoryViewModel> makeModel() {
        // The lambdas hold this and read the fields at call time, so the model must not outlive
        // the fixture. While holdProfile is set, the profile task sleeps in steps of 10 ms without
        // blocking the event loop, which keeps the load unfinished.
        HistoryViewModel::Services services{[this] { return user; },
                                            [this](CancelToken) -> QCoro::Task<std::expected<bool, QString>> {
                                                while (holdProfile) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
                                                co_return profile;
                                            }};
        return std::make_unique<HistoryViewModel>(std::move(services), defaults);
    }
    void settle() { QTest::qWait(30); }

    QTemporaryDir dir;
    // Declared after dir because its path is built from it: members are initialised in order of
    // declaration and destroyed in reverse.
    UserDefaults defaults{dir.path() + u"/prefs.ini"_s};
    std::optional<QString> user = u"user-a"_s;
    std::expected<bool, QString> profile = true;
    bool holdProfile = false;
};

}  // namespace

TEST(HistoryRowTextTest, CountAndTitleTexts) {
    // Counts are exact up to 99; from 100 on the text stays "100+ items", so 250 reads the same as
    // 100.
    const std::pair<qsizetype, const char*> counts[] = {{0, "0 items"}, {1, "1 item"}, {2, "2 items"}, {99, "99 items"},
                                                        {100, "100+ items"}, {250, "100+ items"}};
    for (const auto& [n, text] : counts) EXPECT_EQ(HistoryView::countText(n), QString::fromUtf8(text));

    // An intent is split once, and empty pieces do not count: "code.review.deep" gives "code" and
    // "review.deep", "a..b" gives "a" and ".b". With a single piece, as in ".hidden" or
    // "trailing.", the intent is shown whole, dot included.
    const struct {
        Item::Kind kind;
        std::optional<QString> intent;
        QString title;
    } titles[] = {
        {Item::Kind::improve, std::nullopt, u"Improve"_s},
        {Item::Kind::refine, std::nullopt, u"Refine"_s},
        {Item::Kind::improve, u"writing.email"_s, u"Improve — writing · email"_s},
        {Item::Kind::improve, u"code.review.deep"_s, u"Improve — code · review.deep"_s},
        {Item::Kind::refine, u".hidden"_s, u"Refine — .hidden"_s},
        {Item::Kind::improve, u".a.b"_s, u"Improve — a · b"_s},  // a leading dot is no split
        {Item::Kind::improve, u"a..b"_s, u"Improve — a · .b"_s},
        {Item::Kind::improve, u"trailing."_s, u"Improve — trailing."_s},
        {Item::Kind::improve, u"plain"_s, u"Improve — plain"_s},
    };
    for (const auto& t : titles) EXPECT_EQ(HistoryRow::titleText(itemWith(t.kind, t.intent)), t.title);
}

TEST_F(SettingsViewTest, HistoryOffShowsItsMessageEvenWithItemsHeld) {
    // Saved before the model is made, so that the view holds an item from its start and the off
    // message has to win over a list.
    HistoryFeedCache::save(u"user-a"_s, {false, {itemWith(Item::Kind::improve, std::nullopt)}}, defaults);
    HistoryView view(makeModel());
    EXPECT_EQ(view.model().items().size(), 1);
    EXPECT_EQ(view.state(), HistoryView::State::historyOff);
    EXPECT_EQ(view.messageTitle(), u"History is off"_s);
    // The switch is on the main window's Prompt page; this window has no Privacy tab.
    EXPECT_EQ(view.messageText(), u"Turn on \"Save rewrite history\" on the main window's Prompt page to keep a 30-day, "
                                  u"encrypted log of your improvements."_s);
}

TEST_F(SettingsViewTest, FirstLoadSpinnerThenEmptyMessageWithTheFailure) {
    profile = std::unexpected(u"server(status: 503)"_s);
    HistoryView view(makeModel());
    // Set before show(), so that the load started by showing the view is still waiting when the
    // spinner state is checked.
    holdProfile = true;
    view.resize(640, 520);
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return view.model().isLoading(); }));
    EXPECT_EQ(view.state(), HistoryView::State::firstLoad);
    EXPECT_FALSE(view.refreshButton()->isEnabled());
    holdProfile = false;
    ASSERT_TRUE(test::waitUntil([&] { return !view.model().isLoading(); }));
    // The model has stopped loading; this gives the view's own queued updates a moment to run.
    settle();
    EXPECT_EQ(view.state(), HistoryView::State::empty);
    EXPECT_EQ(view.messageTitle(), u"No history yet"_s);
    EXPECT_EQ(view.errorText(), u"server(status: 503)"_s);
}

TEST_F(SettingsViewTest, RowsExpandOneAtATimeAndClearAllEmptiesWithoutAsking) {
    HistoryView view(makeModel());
    view.resize(640, 520);
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return view.rows().size() == 2; }));
    EXPECT_EQ(view.state(), HistoryView::State::list);
    EXPECT_EQ(view.countLabelText(), u"2 items"_s);

    // The first row is opened by a click on the row itself, the second by its chevron button.
    QTest::mouseClick(view.rows().at(0), Qt::LeftButton, {}, QPoint(40, 12));
    // Rows are fetched again on every poll and counted before at(), since the list may be rebuilt
    // while the change is applied.
    ASSERT_TRUE(test::waitUntil([&] { return view.rows().size() == 2 && view.rows().at(0)->isExpanded(); }));
    EXPECT_EQ(view.model().expandedId(), u"h-2"_s);
    view.rows().at(1)->chevronButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return view.rows().size() == 2 && view.rows().at(1)->isExpanded(); }));
    EXPECT_FALSE(view.rows().at(0)->isExpanded());
    view.rows().at(1)->chevronButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return view.rows().size() == 2 && !view.rows().at(1)->isExpanded(); }));
    EXPECT_FALSE(view.model().expandedId());

    view.clearAllButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return view.model().items().isEmpty(); }));
    EXPECT_EQ(view.state(), HistoryView::State::empty);
    EXPECT_EQ(fixture.requests("/api/history").back().method, "DELETE");
}

TEST_F(SettingsViewTest, CopyAndDeleteInAnExpandedRow) {
    HistoryView view(makeModel());
    view.resize(640, 520);
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return view.rows().size() == 2; }));
    view.model().setExpandedId(u"h-1"_s);
    ASSERT_TRUE(test::waitUntil([&] { return view.rows().size() == 2 && view.rows().at(1)->isExpanded(); }));
    HistoryRow* row = view.rows().at(1);
    // One button for the input and one for the output, in that order, as the clicks below rely on.
    ASSERT_EQ(row->copyButtons().size(), 2);

    // The clipboard takes ownership of this object. Its HTML is there to be replaced: if it were
    // still present after the copy, a rich-text paste would give the old content.
    auto* before = new QMimeData;
    before->setHtml(u"<b>old</b>"_s);
    QApplication::clipboard()->setMimeData(before);
    row->copyButtons().at(0)->click();
    EXPECT_EQ(QApplication::clipboard()->text(), row->item().input_text);
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasHtml());
    row->copyButtons().at(1)->click();
    EXPECT_EQ(QApplication::clipboard()->text(), row->item().output_text);

    view.grab().save(dir.path() + u"/history-expanded.png"_s);
    if (qEnvironmentVariableIsSet("QUILLORY_SHOT_DIR"))
        view.grab().save(qEnvironmentVariable("QUILLORY_SHOT_DIR") + u"/history-expanded.png"_s);

    // Deleting removes the row's item, so the row pointer is not used after this click.
    row->deleteButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return view.rows().size() == 1; }));
    EXPECT_EQ(view.countLabelText(), u"1 item"_s);
    EXPECT_EQ(fixture.requests().back().target, "/api/history/h-1");
}
