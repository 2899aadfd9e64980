/*
 * Exercises the home page as a reader of two stores, history and memories, and as a source of
 * navigation. Each test puts the stores in a chosen state, builds a page over them, and compares
 * the greeting, key caps, suggested step and health rows with that state. Taps run callbacks that
 * only count, so a test can tell which destination was reached and that nothing else was. The last
 * two tests cover the clipboard button's timing and the layout in a narrow, short window.
 */
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>

#include "PagesTestSupport.h"
#include "core/Scheduler.h"
#include "design/CVButton.h"
#include "design/CVKeyCap.h"
#include "design/CVText.h"
#include "design/CVViewHeader.h"
#include "pages/CVHomeView.h"
#include "design/SymbolView.h"

using namespace corvane;
using namespace Qt::StringLiterals;
using corvane::test::FixtureService;

namespace {

const auto* zoneEnvironment = ::testing::AddGlobalTestEnvironment(new test::FixedZoneAndLocale);

// Which navigation callback a tap reached.
struct Calls {
    int memories = 0;
    int promptEngineering = 0;
    int history = 0;
    int promptForHistory = 0;
    // Joins the names of all counters that are not zero. A tap that reached two places gives
    // "memories,history" and so fails a comparison with a single name.
    QString only() const {
        QStringList hit;
        if (memories) hit << u"memories"_s;
        if (promptEngineering) hit << u"promptEngineering"_s;
        if (history) hit << u"history"_s;
        if (promptForHistory) hit << u"promptForHistory"_s;
        return hit.join(u',');
    }
    // Catches what only() cannot: the same callback run twice still gives one name, but a total of
    // 2.
    int total() const { return memories + promptEngineering + history + promptForHistory; }
};

class HomeViewTest : public test::PageTest {
protected:
    // Clears the counters before building, so a loop that makes a page per case judges each case
    // by its own taps. The history and memories objects stay with the caller and have to outlive
    // the returned page.
    std::unique_ptr<CVHomeView> page(HistoryViewModel& history, MemoriesStore& memories,
                                     HotkeyBinding binding = HotkeyBinding::defaultBinding()) {
        calls = {};
        return std::make_unique<CVHomeView>(
            history, *auth, [this] { ++calls.memories; }, [this] { ++calls.promptEngineering; },
            [this] { ++calls.history; }, [this] { ++calls.promptForHistory; }, binding, memories);
    }

    std::unique_ptr<AuthClient> auth = authFor(u"ada.lovelace@example.com"_s);
    Calls calls;
};

TEST_F(HomeViewTest, GreetsTheSignedInUserByFirstName) {
    auto history = historyModel(true);
    auto memories = memoriesStore();
    // The name is the first run of letters in the part before the @, with a capital: "ops_team"
    // gives "Ops", and "-x-" skips its leading dash. Without an address the greeting drops the
    // name and the comma.
    const struct {
        std::optional<QString> email;
        QString title;
    } cases[] = {
        {u"ada.lovelace@example.com"_s, u"Welcome back, Ada"_s},
        {u"ops_team@example.com"_s, u"Welcome back, Ops"_s},
        {u"-x-@example.com"_s, u"Welcome back, X"_s},
        {std::nullopt, u"Welcome back"_s},
    };
    for (const auto& c : cases) {
        // The page of the previous pass was destroyed at the end of that pass, so no page is alive
        // while its client is replaced.
        auth = authFor(c.email);
        auto home = page(*history, *memories);
        EXPECT_EQ(home->header()->titleText()->text(), c.title) << c.email.value_or(u"signed out"_s).toStdString();
    }
}

TEST_F(HomeViewTest, ShortcutShowsAsOneCapPerKey) {
    auto history = historyModel(true);
    auto memories = memoriesStore();
    // The caps come in a fixed order, modifiers first as Ctrl, Alt, Shift, Super, and the key
    // last.
    const struct {
        HotkeyBinding binding;
        QStringList caps;
    } cases[] = {
        {HotkeyBinding::defaultBinding(), {u"Ctrl"_s, u"Alt"_s, u"Space"_s}},
        {{40, HotkeyBinding::command}, {u"Super"_s, u"K"_s}},
        {{49, 0x1B00}, {u"Ctrl"_s, u"Alt"_s, u"Shift"_s, u"Super"_s, u"Space"_s}},
    };
    for (const auto& c : cases) {
        auto home = page(*history, *memories, c.binding);
        QStringList shown;
        for (const CVKeyCap* cap : home->keyCaps()) shown << cap->label();
        EXPECT_EQ(shown, c.caps);
        // The health row names the same shortcut.
        EXPECT_EQ(home->healthRows().at(0).detail->text(), c.caps.join(u'+'));
    }
}

TEST_F(HomeViewTest, RecommendsAtMostOneNextStepAndItsTapNavigates) {
    // Memories come before history: with none enabled the card suggests adding some, whatever the
    // history setting. History is suggested only when it is known to be off, so an unknown setting
    // gives no card.
    const struct {
        const char* name;
        int enabled;
        std::optional<bool> historyOn;
        QString title;       // empty: no card
        QString actionTitle;
        QString reaches;
    } cases[] = {
        {"no memories, history off", 0, false, u"Teach Quillory your defaults"_s, u"Add memories"_s, u"memories"_s},
        {"no memories, history on", 0, true, u"Teach Quillory your defaults"_s, u"Add memories"_s, u"memories"_s},
        {"memories, history off", 1, false, u"Turn on encrypted history"_s, u"Open Prompt"_s, u"promptForHistory"_s},
        {"memories, history on", 1, true, {}, {}, {}},
        {"memories, history unknown", 1, std::nullopt, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto history = c.historyOn ? historyModel(*c.historyOn) : historyModel();
        auto memories = memoriesStore();
        // Every case also has two disabled memories. They must not count, or the first two rows
        // would skip the memories step.
        loadMemories(*memories, c.enabled, 2);
        auto home = page(*history, *memories);
        // Makes sure the model really is in the state the case names, including "unknown", before
        // the card is judged.
        ASSERT_EQ(history->historyEnabled(), c.historyOn);
        if (c.title.isEmpty()) {
            EXPECT_EQ(home->recommendationCard(), nullptr);
            continue;
        }
        ASSERT_NE(home->recommendationCard(), nullptr);
        EXPECT_EQ(home->recommendationTitle(), c.title);
        EXPECT_EQ(home->recommendationActionTitle(), c.actionTitle);
        home->recommendationCard()->click();
        EXPECT_EQ(calls.only(), c.reaches);
        EXPECT_EQ(calls.total(), 1);
    }
}

TEST_F(HomeViewTest, FollowsTheStoresWhileShown) {
    auto history = historyModel(false);
    auto memories = memoriesStore();
    auto home = page(*history, *memories);
    EXPECT_EQ(home->recommendationTitle(), u"Teach Quillory your defaults"_s);

    // While memories load there is no suggestion at all and the row is checking.
    auto reply = FixtureService::json(200, QJsonObject{{u"presets"_s, QJsonArray()}, {u"custom"_s, QJsonArray()}, {u"composed_preview"_s, QString()}});
    // The delay leaves a window in which the page can be seen while memories are loading.
    reply.delaySeconds = 0.3;
    fixture.scriptOnce("GET", "/api/memories", reply);
    bool loaded = false;
    // The task writes to a local by reference, so the wait for loaded further down also keeps that
    // local alive long enough.
    startTask([&]() -> QCoro::Task<> {
        co_await memories->load();
        loaded = true;
    });
    ASSERT_TRUE(test::waitUntil([&] { return memories->isLoading(); }));
    EXPECT_EQ(home->recommendationCard(), nullptr);
    EXPECT_EQ(home->healthRows().at(1).detail->text(), u"Checking..."_s);
    ASSERT_TRUE(test::waitUntil([&] { return loaded; }));

    // One enabled memory moves the suggestion on to history. The page was not rebuilt, so it has
    // to follow the store's change.
    loadMemories(*memories, 1);
    EXPECT_EQ(home->recommendationTitle(), u"Turn on encrypted history"_s);
    profile = true;
    // The load brings in the new profile value. With memories present and history on, no step is
    // left to suggest.
    test::await(history->load());
    EXPECT_EQ(home->recommendationCard(), nullptr);
    EXPECT_EQ(home->healthRows().at(2).detail->text(), u"On"_s);
}

TEST_F(HomeViewTest, HealthRowsReportAndOpenTheRightPage) {
    // Only history known to be on opens the history page. Off and unknown both lead to the prompt
    // page, and neither gets the check mark.
    const struct {
        std::optional<bool> historyOn;
        QString detail;
        bool ok;
        QString reaches;
    } historyCases[] = {
        {std::nullopt, u"Checking..."_s, false, u"promptForHistory"_s},
        {true, u"On"_s, true, u"history"_s},
        {false, u"Off"_s, false, u"promptForHistory"_s},
    };
    for (const auto& c : historyCases) {
        auto history = c.historyOn ? historyModel(*c.historyOn) : historyModel();
        auto memories = memoriesStore();
        auto home = page(*history, *memories);
        const auto row = home->healthRows().at(2);
        EXPECT_EQ(row.title->text(), u"Encrypted history"_s);
        EXPECT_EQ(row.detail->text(), c.detail);
        EXPECT_EQ(row.status->symbolName(), c.ok ? u"checkmark.circle.fill"_s : u"chevron.right"_s);
        row.button->click();
        EXPECT_EQ(calls.only(), c.reaches);
        EXPECT_EQ(calls.total(), 1);
    }

    const struct {
        int enabled;
        int disabled;
        QString detail;
        bool ok;
    } memoryCases[] = {{0, 0, u"Not set"_s, false}, {0, 2, u"Not set"_s, false}, {3, 1, u"3 active"_s, true}};
    auto history = historyModel(true);
    for (const auto& c : memoryCases) {
        auto memories = memoriesStore();
        loadMemories(*memories, c.enabled, c.disabled);
        auto home = page(*history, *memories);
        const auto row = home->healthRows().at(1);
        EXPECT_EQ(row.detail->text(), c.detail);
        EXPECT_EQ(row.status->symbolName(), c.ok ? u"checkmark.circle.fill"_s : u"chevron.right"_s);
        EXPECT_EQ(row.icon->color(ColorScheme::Light), c.ok ? theme::accent(ColorScheme::Light)
                                                            : theme::secondary(ColorScheme::Light));
        row.button->click();
        EXPECT_EQ(calls.only(), u"memories"_s);
    }

    auto memories = memoriesStore();
    auto home = page(*history, *memories);
    EXPECT_EQ(home->healthRows().at(0).status->symbolName(), u"checkmark.circle.fill"_s);
    home->healthRows().at(0).button->click();
    EXPECT_EQ(calls.only(), u"promptEngineering"_s);
    home->customizeButton()->click();
    // The shortcut row and the customize button share one destination, so its counter stands at 2,
    // and the total of 2 rules out any other call.
    EXPECT_EQ(calls.promptEngineering, 2);
    EXPECT_EQ(calls.total(), 2);
}

TEST_F(HomeViewTest, CopySampleReplacesTheClipboardAndEachPressResetsOnItsOwn) {
    ScopedManualScheduler clock;
    auto history = historyModel(true);
    auto memories = memoriesStore();
    auto home = page(*history, *memories);
    // The clipboard starts with both HTML and plain text. Copying has to replace the whole
    // content, or a rich-text target would still paste the old HTML. setMimeData() takes ownership
    // of the object, so it is not deleted here.
    auto* rich = new QMimeData;
    rich->setHtml(u"<b>earlier</b>"_s);
    rich->setText(u"earlier"_s);
    QGuiApplication::clipboard()->setMimeData(rich);

    home->copyButton()->click();
    EXPECT_EQ(clipboardText(), CVHomeView::sampleText);
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasHtml());
    EXPECT_EQ(home->copyButtonText(), u"Sample copied"_s);

    clock.scheduler.advance(1.0);
    home->copyButton()->click();
    // Now at 1.39 s, with presses at 0 and 1.0 s. The 0.02 s step that follows passes 1.4 s, where
    // the label goes back although the second press is only 0.41 s old.
    clock.scheduler.advance(0.39);
    EXPECT_EQ(home->copyButtonText(), u"Sample copied"_s);
    // The first press's reset fires 1.4 s after it, the second press did not postpone it.
    clock.scheduler.advance(0.02);
    EXPECT_EQ(home->copyButtonText(), u"Copy sample text"_s);
    // Runs past the second press's own reset at 2.4 s, which must leave the label as it is.
    clock.scheduler.advance(2);
    EXPECT_EQ(home->copyButtonText(), u"Copy sample text"_s);
    EXPECT_EQ(calls.total(), 0);
}

}  // namespace

namespace {
// At the smallest main window the home page gets 618 points across; shorter
// than its cards, it scrolls, and every card (here with a next step) stays
// whole beside its scroll bar.
TEST_F(HomeViewTest, AtTheSmallestWindowTheCardsStayWholeBesideTheScrollBar) {
    auto history = historyModel(false);
    auto memories = memoriesStore();
    auto home = page(*history, *memories, {40, 0x1100});
    // The suggestion card is part of what is measured, so the test stops if the stores did not
    // produce it.
    ASSERT_NE(home->recommendationCard(), nullptr);
    home->resize(618, 360);
    home->show();
    // Layout and scroll bar visibility are settled by queued events; sizes read before this could
    // be out of date.
    QCoreApplication::processEvents();
    auto* area = home->findChild<QScrollArea*>();
    ASSERT_TRUE(area);
    ASSERT_TRUE(area->verticalScrollBar()->isVisible()) << "the page is taller than its window";
    // The viewport leaves out the room taken by the scroll bar, so its right edge is the limit for
    // the cards.
    const QRect viewport = area->viewport()->rect();
    // An empty name matches any child. The search takes direct children only, because the cards
    // are expected one level below this column.
    QWidget* column = area->widget()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(column);
    for (QWidget* card : column->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A hidden widget's position says nothing about what is on screen.
        if (!card->isVisible()) continue;
        // Moves the card's rectangle into viewport coordinates, so both right edges are on the
        // same scale. QRect::right() is the last pixel inside, left + width - 1, so a card that
        // exactly fills the viewport is still whole. Only the sideways fit matters, as the page
        // scrolls vertically.
        const QRect at(card->mapTo(area->viewport(), QPoint()), card->size());
        EXPECT_LE(at.right(), viewport.right()) << card->metaObject()->className() << " is cut at the right";
    }
}
}  // namespace
