/*
 * Tests the memories page at two levels. The search, sort and date rules are static functions of
 * CVMemoriesView and are checked with plain values. The rest runs a real page over a real store
 * that talks to a MemoriesEndpoint: showing the page starts a load, the store's state decides what
 * the page displays, and clicks go back through the store or into the shared MemoriesSheetState.
 * Loads and saves finish in the event loop, so the tests wait for the store before they look at
 * the page, and they delay the endpoint's answers where a state in between has to be seen.
 */
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "MemoriesTestSupport.h"
#include "QtTestSupport.h"
#include "account/AccessToken.h"
#include "core/UserDefaults.h"
#include "data/MemoriesStore.h"
#include "design/CVAlert.h"
#include "design/CVButton.h"
#include "design/CVText.h"
#include "design/CVViewHeader.h"
#include "design/Appearance.h"
#include "design/CVToggle.h"
#include "design/Theme.h"
#include "memories/CVMemoriesView.h"
#include "memories/MemoriesSheetState.h"
#include "design/SymbolView.h"
#include "memories/MemoryEditorSheet.h"
#include "memories/MemoryRowView.h"

using namespace corvane;
using namespace Qt::StringLiterals;
using corvane::test::FixtureService;
using CustomMemory = MemoriesClient::CustomMemory;
using Content = CVMemoriesView::Content;

namespace {

// Registers during static initialisation, before the tests run; GoogleTest takes ownership of the
// object. The variable is there so that the call can stand at namespace scope. The expected date
// texts depend on this zone and locale.
const auto* zone = ::testing::AddGlobalTestEnvironment(new test::FixedZoneAndLocale);

// The default stamp is noon UTC, which is still 1 January in the tests' Berlin zone, so it reads
// "Jan 1, 2026" without a shift of day.
CustomMemory memory(const QString& id, const QString& label, const QString& instruction, bool enabled = true,
                    std::optional<QString> createdAt = u"2026-01-01T12:00:00Z"_s) {
    return {id, label, instruction, enabled, std::move(createdAt)};
}

QStringList ids(const QList<CustomMemory>& list) {
    QStringList out;
    for (const auto& m : list) out << m.id;
    return out;
}

// Reads the ids from the row widgets and not from the store, so it shows what search and sort left
// on the page and in which order.
QStringList rowIds(const CVMemoriesView& page) {
    QStringList out;
    for (auto* row : page.rows()) out << row->memory().id;
    return out;
}

}  // namespace

TEST(MemoriesOrder, SearchAndSortFollowTheStoreOrder) {
    // The stamps contradict the list order on purpose: id 2 is dated 2030 and id 1 is dated 2020.
    // A sort by createdAt would put 2 first and fail the "newest" case.
    const QList<CustomMemory> custom = {
        memory(u"1"_s, u"tone"_s, u"Be warm"_s, true, u"2020-01-01T00:00:00Z"_s),
        memory(u"2"_s, u"Audience"_s, u"Engineers only"_s, true, u"2030-01-01T00:00:00Z"_s),
        memory(u"3"_s, u"Tone"_s, u"No jokes"_s),
        memory(u"4"_s, u"format"_s, u"Markdown lists"_s),
    };
    struct Case {
        const char* name;
        QString search;
        MemorySort sort;
        QStringList expected;
    };
    // For a-z the labels compare without case as audience, format, tone, tone, which gives 2, 4,
    // 1, 3; 1 and 3 are equal and keep their store order. "TONE" matches the labels of 1 and 3,
    // and "engineers" the instruction of 2. The single blank matches all four because each
    // instruction contains one.
    for (const Case& c : {
             Case{"newest is the store's order, not createdAt", QString(), MemorySort::newest, {"1", "2", "3", "4"}},
             Case{"a-z is stable for labels equal but for case", QString(), MemorySort::az, {"2", "4", "1", "3"}},
             Case{"label or instruction, any case", u"TONE"_s, MemorySort::newest, {"1", "3"}},
             Case{"instruction match", u"engineers"_s, MemorySort::az, {"2"}},
             Case{"a single space is a real search", u" "_s, MemorySort::newest, {"1", "2", "3", "4"}},
             Case{"nothing matches", u"zzz"_s, MemorySort::newest, {}},
         }) {
        EXPECT_EQ(ids(CVMemoriesView::visibleMemories(custom, c.search, c.sort)), c.expected) << c.name;
    }
    // The counterpart of the single-blank case above: neither "x" nor "no-space" has a blank, so
    // the memory drops out. A search that was trimmed first would let it through.
    EXPECT_EQ(ids(CVMemoriesView::visibleMemories({memory(u"a"_s, u"x"_s, u"no-space"_s)}, u" "_s,
                                                   MemorySort::newest)),
              QStringList{});
}

TEST(MemoriesOrder, CreatedDateTextNeedsAnInternetDateTimeToTheSecond) {
    // Dates are shown in local time. 23:30 UTC on 1 March is 00:30 on 2 March in Berlin, and 01:00
    // at +05:00 on 4 July is 20:00 UTC, or 22:00 in Berlin, on 3 July. A stamp with a fraction,
    // without seconds, without a time or with impossible numbers such as month 13 counts as
    // unreadable and gets the same text as a missing one.
    const std::vector<std::pair<std::optional<QString>, QString>> cases = {
        {std::nullopt, u"Personal"_s},
        {u"2026-01-31T09:05:00Z"_s, u"Jan 31, 2026"_s},
        {u"2026-03-01T23:30:00Z"_s, u"Mar 2, 2026"_s},  // local time (Berlin) is already the next day
        {u"2026-07-04T01:00:00+05:00"_s, u"Jul 3, 2026"_s},
        {u"2026-01-31T09:05:00.123Z"_s, u"Personal"_s},
        {u"2026-01-31"_s, u"Personal"_s},
        {u"2026-01-31T09:05Z"_s, u"Personal"_s},
        {u"2026-13-40T09:05:00Z"_s, u"Personal"_s},
        {u"yesterday"_s, u"Personal"_s},
    };
    for (const auto& [stamp, expected] : cases)
        EXPECT_EQ(CVMemoriesView::createdDateText(stamp), expected) << stamp.value_or(u"<none>"_s).toStdString();
}

namespace {

// The page over a real store that talks to the fixture service.
class MemoriesPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before build() creates the store, so that its requests go to this test's own service
        // with a fixed token.
        qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8());
        setAccessTokenProvider([]() -> QCoro::Task<std::optional<QString>> { co_return u"tok-1"_s; });
    }
    void TearDown() override {
        // The page goes first because it works on a reference to the store, and both are gone
        // before the provider and the address are taken back.
        page.reset();
        store.reset();
        setAccessTokenProvider({});
        qunsetenv("QUILLORY_SERVICE_URL");
    }

    void build() {
        // The store is created once and kept, so a second build() stands for a return to the page
        // with the list already in memory. The new page is constructed before the assignment
        // destroys the old one. No load is requested here; showing the page brings it about.
        if (!store) store = std::make_unique<MemoriesStore>(defaults, [] { return u"user-1"_s; });
        page = std::make_unique<CVMemoriesView>(*store, sheets);
        page->resize(900, 900);
        page->show();
    }
    void shownWith(const QList<CustomMemory>& list) {
        endpoint.set(list);
        build();
        // Right after build() the store may not have started loading, and !isLoading() alone would
        // pass too early. Requiring a request as well makes sure that the load has run.
        ASSERT_TRUE(test::waitUntil([&] { return fixture.count("/api/memories") >= 1 && !store->isLoading(); }));
        ASSERT_EQ(store->custom().size(), list.size());
    }
    // Waits for loads too, since a page that has just been built may still be fetching.
    void settle() {
        ASSERT_TRUE(test::waitUntil([&] { return !store->isSaving() && !store->isLoading(); }));
    }

    FixtureService fixture;
    test::MemoriesEndpoint endpoint{fixture};
    QTemporaryDir dir;
    UserDefaults defaults{dir.path() + u"/prefs.ini"_s};
    MemoriesSheetState sheets;
    // Page after store, so that the page is destroyed first even without TearDown().
    std::unique_ptr<MemoriesStore> store;
    std::unique_ptr<CVMemoriesView> page;
};

}  // namespace

TEST_F(MemoriesPageTest, EveryVisitLoadsAndTheStateFollowsTheStore) {
    endpoint.set({memory(u"1"_s, u"A"_s, u"First"_s), memory(u"2"_s, u"B"_s, u"Second"_s, false)});
    // Holding the GET back for 0.3 seconds leaves time to see the loading state. Saves are not
    // delayed.
    endpoint.setDelays(0.3, 0);
    build();
    page->setSearch(u"no match"_s);
    ASSERT_TRUE(test::waitUntil([&] { return store->isLoading(); }));
    EXPECT_EQ(page->content(), Content::loading) << "an empty store while loading shows the loading row";

    ASSERT_TRUE(test::waitUntil([&] { return !store->isLoading(); }));
    // The choice between list and empty state depends on the store and not on the filtered rows:
    // two memories are loaded and none matches the search. The pill reads 1/10 because one of the
    // two is switched on.
    EXPECT_EQ(page->content(), Content::list) << "a search without results still shows the list";
    EXPECT_TRUE(page->rows().isEmpty());
    EXPECT_EQ(page->countPill()->text(), u"1/10 active"_s) << "counts the whole store, not the visible rows";

    page->setSearch(QString());
    EXPECT_EQ(rowIds(*page), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_EQ(page->rows()[1]->dateText()->text(), u"Jan 1, 2026"_s);
    EXPECT_FALSE(page->rows()[1]->enabledToggle()->isOn());

    // A second visit loads again; while it runs the list stays on screen.
    build();
    ASSERT_TRUE(test::waitUntil([&] { return store->isLoading(); }));
    // The delay still applies, so this catches the page during its second load. The store already
    // holds two memories, so the loading row does not replace them.
    EXPECT_EQ(page->content(), Content::list);
    settle();
    // One request for each visit: neither changing the search nor clearing it asked the service
    // again.
    EXPECT_EQ(fixture.count("/api/memories"), 2);
}

TEST_F(MemoriesPageTest, TheColumnStaysCentredAtEveryWidth) {
    shownWith({memory(u"1"_s, u"A"_s, u"First"_s)});
    // The header sits directly in the centred column, so its parent is the widget to measure.
    auto* column = page->findChild<CVViewHeader*>()->parentWidget();
    // The widths lie on both sides of the column's limit: 700 leaves 644 after the margins of 56,
    // while 1100 leaves 1044 and is capped at 1040 like the two wider ones.
    for (const int width : {700, 1100, 1600, 2400}) {
        SCOPED_TRACE(width);
        page->resize(width, 900);
        // The layout has followed once the column has its width: all it can
        // take inside the page's margins, up to its widest.
        ASSERT_TRUE(test::waitUntil([&] { return column->width() == std::min(1040, width - 56); }));
        const QRect shown(column->mapTo(page.get(), QPoint(0, 0)), column->size());
        EXPECT_LE(shown.width(), 1040);
        // QRect::right() is the last pixel inside, hence the extra 1. At 1600 the column runs from
        // 280 to 1319, and 1600 - 1 - 1319 is 280 again. The tolerance of 1 allows for rounding.
        EXPECT_NEAR(shown.left(), width - 1 - shown.right(), 1) << "as much room on the left as on the right";
    }
}

TEST_F(MemoriesPageTest, AnEmptyStoreShowsTheEmptyStateAndItsButtonOpensTheAddSheet) {
    shownWith({});
    EXPECT_EQ(page->content(), Content::empty);
    QTest::mouseClick(page->emptyAddButton(), Qt::LeftButton);
    // The page merely sets the shared state. No modal layer exists in this fixture, so no sheet
    // appears.
    EXPECT_TRUE(sheets.showAdd());
}

TEST_F(MemoriesPageTest, TheMessageLineShowsTheErrorOverTheLocalOnlyNotice) {
    // Set before the page is built, so that its first load is the one refused. The status applies
    // to GET alone; saves are still answered.
    endpoint.setGetStatus(500);
    shownWith({});
    EXPECT_TRUE(store->syncUnavailable());
    EXPECT_TRUE(page->messageLine()->isVisible());
    EXPECT_EQ(page->messageLine()->text(), u"Saved on this computer. Included in rewrites until account sync is live."_s);

    // Ten memories kept locally; an eleventh is refused with the store's error, shown in its place.
    QList<CustomMemory> ten;
    for (int i = 0; i < 10; ++i) ten << memory(QString::number(i), u"L"_s, u"I%1"_s.arg(i));
    // Each add is awaited before the next, so that the ten go in one after another. The store
    // takes label and instruction, and the ids made above are not passed on.
    for (const auto& m : ten) test::await(store->add(m.label, m.instruction, true));
    EXPECT_EQ(store->custom().size(), 10);
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    EXPECT_TRUE(sheets.showAdd()) << "no check against the limit on the page";
    // Goes straight to the store because there is no sheet to save from here. The refusal takes
    // over the message line, and the pill shows that the eleventh was not kept.
    test::await(store->add(u"L"_s, u"Eleventh"_s, true));
    EXPECT_EQ(page->messageLine()->text(), u"Maximum 10 custom memories."_s);
    EXPECT_EQ(page->countPill()->text(), u"10/10 active"_s);
}

TEST_F(MemoriesPageTest, RowButtonsEditSwitchAndDeleteAfterConfirmation) {
    shownWith({memory(u"1"_s, u"A"_s, u"First"_s), memory(u"2"_s, u"B"_s, u"Second"_s)});

    QTest::mouseClick(page->rows()[1]->editButton(), Qt::LeftButton);
    ASSERT_TRUE(sheets.editing());
    // The second row is clicked, so its id shows that the button hands over its own row's memory
    // and not simply the first.
    EXPECT_EQ(sheets.editing()->id, u"2"_s);

    // The switch saves; while it saves the Add button and the switches are off and the spinner shows.
    endpoint.setDelays(0, 0.3);
    QTest::mouseClick(page->rows()[0]->enabledToggle(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return store->isSaving(); }));
    EXPECT_FALSE(page->addButton()->isEnabled());
    // The row checked is not the one clicked: a save turns off the switches of other rows too,
    // while their Edit buttons stay usable.
    EXPECT_FALSE(page->rows()[1]->enabledToggle()->isEnabled());
    EXPECT_TRUE(page->rows()[1]->editButton()->isEnabled());
    EXPECT_TRUE(page->savingSpinner()->isVisible());
    settle();
    EXPECT_FALSE(store->custom()[0].enabled);
    // The endpoint keeps what the PATCH carried, so this shows that the new value was sent and not
    // just changed in the store.
    EXPECT_FALSE(endpoint.stored()[0].toObject().value(u"enabled"_s).toBool());
    EXPECT_TRUE(page->addButton()->isEnabled());
    EXPECT_FALSE(page->savingSpinner()->isVisible());

    // Cancel keeps the memory; Delete removes it, clearing the pending memory at once.
    QTest::mouseClick(page->rows()[0]->deleteButton(), Qt::LeftButton);
    // The click returns while the dialog is open, so the test can inspect the dialog and answer it
    // itself.
    ASSERT_TRUE(page->memoryPendingDelete());
    ASSERT_NE(page->deleteDialog(), nullptr);
    EXPECT_EQ(page->deleteDialog()->title(), u"Delete this memory?"_s);
    EXPECT_EQ(page->deleteDialog()->message(), u"This instruction will be removed from every rewrite."_s);
    // Escape answers Cancel.
    QTest::keyClick(page->deleteDialog(), Qt::Key_Escape);
    EXPECT_FALSE(page->memoryPendingDelete());
    // Lets any save finish before counting, so that a deletion started by mistake would be seen.
    settle();
    EXPECT_EQ(store->custom().size(), 2);

    QTest::mouseClick(page->rows()[0]->deleteButton(), Qt::LeftButton);
    CVButton* remove = nullptr;
    // Finds the button by its text, with the mnemonic mark, so the test does not depend on the
    // order of the dialog's buttons.
    for (auto* button : page->deleteDialog()->buttons())
        if (button->text() == u"&Delete"_s) remove = button;
    ASSERT_NE(remove, nullptr);
    // With the answer held back for 0.3 seconds, the list can be seen to shrink while the save is
    // still running.
    endpoint.setDelays(0, 0.3);
    remove->click();
    EXPECT_FALSE(page->memoryPendingDelete());
    ASSERT_TRUE(test::waitUntil([&] { return store->custom().size() == 1; }));
    EXPECT_TRUE(store->isSaving()) << "the row goes before the service answered";
    settle();
    EXPECT_EQ(rowIds(*page), QStringList{u"2"_s});
    EXPECT_EQ(endpoint.stored().size(), 1);
}

TEST_F(MemoriesPageTest, SortMenuAndSearchFieldDriveTheRows) {
    shownWith({memory(u"1"_s, u"beta"_s, u"Second"_s), memory(u"2"_s, u"Alpha"_s, u"First"_s)});
    page->setSort(MemorySort::az);
    // The store has beta first. Sorting puts Alpha ahead of it without regard to case.
    EXPECT_EQ(rowIds(*page), (QStringList{u"2"_s, u"1"_s}));
    // Real key events go into the field, so its link to the page's search is tested along with the
    // filter. "sec" matches the instruction "Second" of id 1 and nothing in id 2.
    QTest::keyClicks(page->searchField(), u"sec"_s);
    EXPECT_EQ(page->search(), u"sec"_s);
    EXPECT_EQ(rowIds(*page), QStringList{u"1"_s});
}

TEST_F(MemoriesPageTest, ALongInstructionWrapsAndTheRowGrows) {
    shownWith({memory(u"1"_s, u"A"_s, u"Write for senior backend engineers and skip the basics. "_s.repeated(4))});
    page->resize(620, 900);
    ASSERT_TRUE(test::waitUntil([&] { return page->rows().size() == 1; }));
    auto* row = page->rows()[0];
    const auto texts = row->findChildren<CVText*>();
    // A row has several texts, so the instruction is picked by how it begins.
    auto* instruction = *std::find_if(texts.begin(), texts.end(),
                                      [](CVText* t) { return t->text().startsWith(u"Write for"_s); });
    // The row is laid out again at the new width in the event loop's time.
    test::waitUntil([&] { return instruction->height() >= instruction->heightForWidth(instruction->width()); });
    EXPECT_GT(instruction->visibleLines(instruction->width()).size(), 1);
    EXPECT_GE(instruction->height(), instruction->heightForWidth(instruction->width()));
}

// A switch between light and dark while the page and a sheet are open: the
// symbols and the editor's text take the new look's colours.
TEST_F(MemoriesPageTest, SymbolsAndTheEditorFollowALightDarkSwitch) {
    // Forced before the page and the sheet are built, so that their first colours are known
    // whatever the desktop uses.
    Appearance::instance().setForcedScheme(ColorScheme::Light);
    shownWith({memory(u"1"_s, u"A"_s, u"First"_s)});
    MemoryEditorSheet::Config config;
    config.title = u"Edit Memory"_s;
    MemoryEditorSheet sheet(std::move(config));
    const auto symbols = page->findChildren<SymbolView*>();
    ASSERT_GE(symbols.size(), 3);  // search, empty state, the row's calendar (and rows on their way out)
    // Finds the darkest pixel a widget really paints. Pixels with an alpha of 200 or less are
    // passed over, so the transparent ground and the soft edges of the symbol do not count. If no
    // pixel qualifies, the result is white.
    const auto inked = [](QWidget* w) {
        const QImage image = w->grab().toImage();
        QColor darkest = Qt::white;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > 200 && c.lightness() < darkest.lightness()) darkest = c;
            }
        return darkest;
    };
    SymbolView* search = *std::find_if(symbols.begin(), symbols.end(),
                                           [](auto* s) { return s->symbolName() == u"magnifyingglass"_s; });
    const QColor lightInk = inked(search);
    EXPECT_EQ(sheet.editor()->palette().color(QPalette::Text), theme::primary(ColorScheme::Light));

    Appearance::instance().setForcedScheme(ColorScheme::Dark);
    // The same widgets are checked without being rebuilt. This compares the colour each symbol
    // reports; the next check looks at painted pixels, which would still be the old ones if no
    // repaint followed.
    for (auto* symbol : symbols) EXPECT_EQ(symbol->color(theme::currentScheme()), theme::tertiary(ColorScheme::Dark)) << symbol->symbolName().toStdString();
    EXPECT_NE(inked(search), lightInk) << "the search symbol is painted in the new look";
    EXPECT_EQ(sheet.editor()->palette().color(QPalette::Text), theme::primary(ColorScheme::Dark));
    EXPECT_EQ(sheet.editor()->palette().color(QPalette::PlaceholderText),
              theme::withOpacity(theme::secondary(ColorScheme::Dark), 0.65));
    // The appearance is one object for the whole process, so the forced look is released for later
    // tests.
    Appearance::instance().setForcedScheme(std::nullopt);
}
