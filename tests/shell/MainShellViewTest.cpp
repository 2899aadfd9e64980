/*
 * Checks the main shell's navigation, layers, popovers and loading on show, with stub pages in
 * place of the real ones. The page factories store the arguments the shell passes and return plain
 * widgets named after their page, so a test can see which page is shown, how often it was built
 * and which shared objects it got. The tests then call the stored callbacks and set the stored
 * bindings as a real page would, and read the shell's state back. Settings and account have no
 * stub here and appear as real views.
 */
#include <QSignalSpy>
#include <QTest>

#include "ShellTestSupport.h"
#include "capture/HotkeyBinding.h"
#include "core/AppBus.h"
#include "data/InsightsStore.h"
#include "design/CVButton.h"
#include "design/CVModalBackdrop.h"
#include "shell/settings/CVAccountView.h"
#include "shell/settings/CVSettingsView.h"
#include "shell/MainShellView.h"
#include "shell/widgets/NavRow.h"
#include "shell/settings/SettingsPopup.h"
#include "shell/widgets/ShellPopover.h"
#include "shell/widgets/ShowTask.h"
#include "shell/widgets/Wordmark.h"

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

// Pages that remember what the shell handed them.
struct RecordedPages {
    // Each factory call replaces the arguments held here, so they are those of the latest build,
    // and they are empty until that page is first built. The factories use emplace because
    // arguments that hold references cannot be assigned.
    std::optional<ShellPages::HomeArgs> home;
    std::optional<ShellPages::MemoriesArgs> memories;
    std::optional<ShellPages::PromptEngineeringArgs> prompt;
    std::optional<ShellPages::HistoryArgs> history;
    std::optional<ShellPages::InsightsArgs> insights;
    std::optional<ShellPages::HistoryDetailArgs> detail;
    std::optional<ShellPages::MemoriesLayerArgs> layer;
    // Counts builds by page name. The detail sheet and the memories layer are recorded but not
    // counted.
    QMap<QString, int> builds;

    static QWidget* page(const QString& name, QWidget* parent) {
        auto* w = new QWidget(parent);
        w->setObjectName(name);
        return w;
    }

    // The factories capture this, so these records must outlive the shell that uses them. The
    // fixture holds them as a member and each test holds its shell as a local, which gives that
    // order.
    ShellPages factories() {
        ShellPages p;
        p.home = [this](const ShellPages::HomeArgs& a, QWidget* parent) {
            home.emplace(a);
            ++builds[u"home"_s];
            return page(u"home"_s, parent);
        };
        p.memories = [this](const ShellPages::MemoriesArgs& a, QWidget* parent) {
            memories.emplace(a);
            ++builds[u"memories"_s];
            return page(u"memories"_s, parent);
        };
        p.promptEngineering = [this](const ShellPages::PromptEngineeringArgs& a, QWidget* parent) {
            prompt.emplace(a);
            ++builds[u"prompt"_s];
            return page(u"prompt"_s, parent);
        };
        p.history = [this](const ShellPages::HistoryArgs& a, QWidget* parent) {
            history.emplace(a);
            ++builds[u"history"_s];
            return page(u"history"_s, parent);
        };
        p.insights = [this](const ShellPages::InsightsArgs& a, QWidget* parent) {
            insights.emplace(a);
            ++builds[u"insights"_s];
            return page(u"insights"_s, parent);
        };
        p.historyDetail = [this](const ShellPages::HistoryDetailArgs& a, QWidget* parent) {
            detail.emplace(a);
            auto* sheet = page(u"detail:"_s + a.item.id, parent);
            // Smaller than the 1100 by 720 shell, so part of the dimmed layer stays free for
            // clickDimmedArea to hit.
            sheet->setFixedSize(720, 500);
            return sheet;
        };
        p.memoriesLayer = [this](const ShellPages::MemoriesLayerArgs& a, QWidget* parent) {
            layer.emplace(a);
            return page(u"memoriesLayer"_s, parent);
        };
        return p;
    }
};

HistoryClient::Item item(const QString& id) {
    HistoryClient::Item i;
    i.id = id;
    return i;
}

class MainShellViewTest : public test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        startWithoutSession();
    }
    // Returns the shell sized but not shown; a test calls show itself, because showing starts the
    // loads. The help callback only counts, so no feedback window opens.
    std::unique_ptr<MainShellView> makeShell() {
        MainShellView::Services services{*auth, *account, *memories, [this] { ++supportOpened; }};
        auto shell = std::make_unique<MainShellView>(*history, services, pages.factories());
        shell->resize(1100, 720);
        return shell;
    }
    // A click on the dimmed corner of a full-window layer.
    static void clickDimmedArea(QWidget* layer) { QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5)); }

    RecordedPages pages;
    int supportOpened = 0;
};

}  // namespace

TEST_F(MainShellViewTest, StartsOnHomeWithTheSidebarExpandedAndNothingOpen) {
    auto shell = makeShell();
    shell->show();
    EXPECT_EQ(shell->selection(), MainSection::home);
    EXPECT_EQ(shell->currentPage()->objectName(), u"home"_s);
    EXPECT_EQ(shell->sidebar()->width(), MainShellView::expandedSidebarWidth);
    EXPECT_TRUE(shell->wordmark()->isVisible());
    ASSERT_EQ(shell->sectionRows().size(), 4);
    for (NavRow* row : shell->sectionRows()) {
        EXPECT_TRUE(row->toolTip().isEmpty());
        EXPECT_EQ(row->isActive(), row->objectName() == u"home"_s);
        EXPECT_FALSE(row->isCollapsed());
    }
    EXPECT_FALSE(shell->settingsRow()->isActive());
    EXPECT_FALSE(shell->helpRow()->isActive());
    EXPECT_EQ(shell->sidebarToggle()->toolTip(), u"Hide sidebar"_s);
    EXPECT_FALSE(shell->settingsLayer() || shell->historyDetailLayer() || shell->memoriesLayer());
    EXPECT_FALSE(shell->showBellMenu() || shell->showAccountMenu());
    // Comparing addresses proves that the page works on the shared objects and not on copies.
    EXPECT_EQ(&pages.home->history, history.get());
    EXPECT_EQ(&pages.home->auth, auth.get());
    EXPECT_EQ(&pages.home->memories, memories.get());
}

TEST_F(MainShellViewTest, CollapsingNarrowsTheSidebarAndTurnsTitlesIntoTooltips) {
    auto shell = makeShell();
    shell->show();
    // Leaves the default section first, so that the later check can tell a kept selection from a
    // reset to home.
    shell->sectionRows().at(3)->click();  // history
    shell->sidebarToggle()->click();
    EXPECT_TRUE(shell->sidebarCollapsed());
    EXPECT_EQ(shell->sidebar()->width(), MainShellView::collapsedSidebarWidth);
    EXPECT_FALSE(shell->wordmark()->isVisible());
    const QStringList titles{u"Home"_s, u"Memories"_s, u"Prompt"_s, u"History"_s};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(shell->sectionRows().at(i)->isCollapsed());
        EXPECT_EQ(shell->sectionRows().at(i)->toolTip(), titles.at(i));
    }
    EXPECT_EQ(shell->sidebarToggle()->toolTip(), u"Show sidebar"_s);
    EXPECT_EQ(shell->selection(), MainSection::history);  // the section stays

    shell->sidebarToggle()->click();
    EXPECT_EQ(shell->sidebar()->width(), MainShellView::expandedSidebarWidth);
    EXPECT_TRUE(shell->sectionRows().at(0)->toolTip().isEmpty());
}

TEST_F(MainShellViewTest, HomeActionsSelectTheirSectionsAndPagesStartAfreshOnReturn) {
    auto shell = makeShell();
    shell->show();
    // Pairs each callback home receives with the section and page it must lead to. Two of them
    // lead to prompt, so builds are compared with a count taken just before and not with a fixed
    // number.
    const struct {
        std::function<void()> ShellPages::HomeArgs::* action;
        MainSection section;
        const char* page;
    } table[] = {
        {&ShellPages::HomeArgs::goMemories, MainSection::memories, "memories"},
        {&ShellPages::HomeArgs::goPromptEngineering, MainSection::promptEngineering, "prompt"},
        {&ShellPages::HomeArgs::goHistory, MainSection::history, "history"},
        {&ShellPages::HomeArgs::goPromptEngineeringForHistory, MainSection::promptEngineering, "prompt"},
    };
    for (const auto& row : table) {
        // The first round finds home already shown; the later ones also start there, so homeBuilds
        // is read in the same state every time.
        shell->select(MainSection::home);
        const int homeBuilds = pages.builds[u"home"_s];
        const int before = pages.builds[QString::fromLatin1(row.page)];
        // The member pointer picks the std::function from the recorded arguments, and the last
        // pair of parentheses calls it. The arguments survive the change of page because the test
        // holds its own copy. In the last row prompt was already built once, by
        // goPromptEngineering, so its count must go from 1 to 2.
        std::invoke(row.action, *pages.home)();
        EXPECT_EQ(shell->selection(), row.section);
        EXPECT_EQ(shell->currentPage()->objectName(), QString::fromLatin1(row.page));
        EXPECT_EQ(pages.builds[QString::fromLatin1(row.page)], before + 1) << row.page;
        shell->select(MainSection::home);
        EXPECT_EQ(pages.builds[u"home"_s], homeBuilds + 1);
    }
    // Selecting the page already shown keeps it.
    QWidget* current = shell->currentPage();
    shell->sectionRows().at(0)->click();
    EXPECT_EQ(shell->currentPage(), current);
}

TEST_F(MainShellViewTest, PagesGetTheHotkeyAsSavedAndTheSharedObjects) {
    auto shell = makeShell();
    HotkeyBinding changed;
    changed.keyCode = 0x2D;  // N
    changed.modifiers = HotkeyBinding::control | HotkeyBinding::shift;
    // Saved before the page is selected, since the page receives the hotkey when it is built.
    HotkeyBinding::save(changed);
    shell->select(MainSection::promptEngineering);
    EXPECT_EQ(pages.prompt->binding, changed);
    EXPECT_EQ(&pages.prompt->account, account.get());
    // Writing the binding stores the setting, and reading it asks the store again: once the key is
    // removed, the same binding gives false.
    pages.prompt->smartContext.set(true);
    EXPECT_TRUE(UserDefaults::standard().boolValue(u"Corvane.smartContextEnabled"_s, false));
    EXPECT_TRUE(pages.prompt->smartContext());
    UserDefaults::standard().remove(u"Corvane.smartContextEnabled"_s);
    EXPECT_FALSE(pages.prompt->smartContext());

    shell->select(MainSection::home);
    EXPECT_EQ(pages.home->binding, changed);
    // Puts the default back so that the changed hotkey does not stay saved after this test.
    HotkeyBinding::save(HotkeyBinding::defaultBinding());

    shell->select(MainSection::insights);
    EXPECT_EQ(&pages.insights->insights, &shell->insights());
    EXPECT_EQ(pages.insights->periodKeys, (QStringList{u"This week"_s, u"This month"_s, u"All time"_s}));
    shell->select(MainSection::memories);
    EXPECT_EQ(&pages.memories->store, memories.get());
    EXPECT_EQ(pages.memories->maxInstructions, 10);

    shell->select(MainSection::settings);
    EXPECT_NE(qobject_cast<CVSettingsView*>(shell->currentPage()), nullptr);
    shell->select(MainSection::account);
    EXPECT_NE(qobject_cast<CVAccountView*>(shell->currentPage()), nullptr);
}

TEST_F(MainShellViewTest, SettingsLayerOpensFromEveryEntryAndClosesOnTheBackdrop) {
    AppBus::instance().postOpenSettingsPopup();  // nobody listening: not kept for a later shell
    auto shell = makeShell();
    EXPECT_FALSE(shell->showSettings());
    shell->show();
    shell->settingsRow()->click();
    ASSERT_TRUE(shell->showSettings());
    ASSERT_NE(shell->settingsPopup(), nullptr);
    EXPECT_EQ(shell->settingsPopup()->section(), SettingsSection::account);
    EXPECT_TRUE(shell->settingsRow()->isActive());
    EXPECT_FALSE(shell->helpRow()->isActive());

    clickDimmedArea(shell->settingsLayer());
    EXPECT_FALSE(shell->showSettings());
    EXPECT_FALSE(shell->settingsRow()->isActive());
    // The state turns false at once, but the layer may go a little later, so its end is waited
    // for.
    EXPECT_TRUE(test::waitUntil([&] { return !shell->settingsLayer(); }));

    // The tray's settings item, twice: one popup, still open.
    AppBus::instance().postOpenSettingsPopup();
    ASSERT_TRUE(shell->showSettings());
    QWidget* layer = shell->settingsLayer();
    AppBus::instance().postOpenSettingsPopup();
    EXPECT_EQ(shell->settingsLayer(), layer);

    // The popup's own close button.
    shell->settingsPopup()->closeButton()->click();
    EXPECT_FALSE(shell->showSettings());
}

TEST_F(MainShellViewTest, HelpOpensSupportAndChangesNothingElse) {
    auto shell = makeShell();
    shell->show();
    shell->helpRow()->click();
    EXPECT_EQ(supportOpened, 1);
    EXPECT_EQ(shell->selection(), MainSection::home);
    EXPECT_FALSE(shell->showSettings());
    EXPECT_FALSE(shell->helpRow()->isActive());
}

TEST_F(MainShellViewTest, HistoryDetailOpensFromTheHistoryPageAndClosesEitherWay) {
    auto shell = makeShell();
    shell->show();
    shell->sectionRows().at(3)->click();
    ASSERT_TRUE(pages.history);
    EXPECT_EQ(&pages.history->model, history.get());

    // Calls the callback the shell gave the history page, as a real page would do to open an item.
    pages.history->onOpenHistory(item(u"h-1"_s));
    ASSERT_TRUE(shell->historyDetailItem());
    EXPECT_EQ(shell->historyDetailItem()->id, u"h-1"_s);
    ASSERT_NE(shell->historyDetailLayer(), nullptr);
    auto* backdrop = qobject_cast<CVModalBackdrop*>(shell->historyDetailLayer());
    ASSERT_NE(backdrop, nullptr);
    // The sheet's name carries the id, so this also proves that the factory got the item that was
    // opened.
    EXPECT_EQ(backdrop->content()->objectName(), u"detail:h-1"_s);
    pages.detail->onDismiss();
    EXPECT_FALSE(shell->historyDetailItem());

    pages.history->onOpenHistory(item(u"h-2"_s));
    clickDimmedArea(shell->historyDetailLayer());
    EXPECT_FALSE(shell->historyDetailItem());
    EXPECT_TRUE(test::waitUntil([&] { return !shell->historyDetailLayer(); }));
}

TEST_F(MainShellViewTest, MemoriesLayerFollowsTheTwoBindings) {
    auto shell = makeShell();
    shell->show();
    shell->sectionRows().at(1)->click();
    ASSERT_TRUE(pages.memories);

    // The page and the layer hold bindings to the same state: setting it from the page opens the
    // layer, and clearing it from inside the layer takes the layer away at once, with no wait
    // needed.
    pages.memories->showAddSheet.set(true);
    EXPECT_TRUE(shell->memoriesShowAdd());
    ASSERT_NE(shell->memoriesLayer(), nullptr);
    EXPECT_EQ(shell->memoriesLayer()->geometry(), shell->rect());
    EXPECT_TRUE(pages.layer->showAdd());
    pages.layer->showAdd.set(false);
    EXPECT_EQ(shell->memoriesLayer(), nullptr);

    MemoriesClient::CustomMemory memory{u"m-1"_s, u"Tone"_s, u"Be brief."_s, true, std::nullopt};
    // Editing opens the layer through the other binding; showAdd must stay false so that an edit
    // is not taken for a new memory.
    pages.memories->editing.set(memory);
    ASSERT_NE(shell->memoriesLayer(), nullptr);
    EXPECT_EQ(pages.layer->editing(), memory);
    EXPECT_FALSE(pages.layer->showAdd());
    pages.layer->editing.set(std::nullopt);
    EXPECT_EQ(shell->memoriesLayer(), nullptr);

    // Above the settings layer when both are open.
    shell->openSettings(SettingsSection::account);
    pages.memories->showAddSheet.set(true);
    // Qt draws later siblings over earlier ones, so the position in the child list gives the
    // stacking order, and the layer with the higher index lies on top.
    const QObjectList order = shell->children();
    EXPECT_GT(order.indexOf(shell->memoriesLayer()), order.indexOf(shell->settingsLayer()));
}

TEST_F(MainShellViewTest, PopoversToggleAndCloseOnAClickOutside) {
    auto shell = makeShell();
    shell->show();
    shell->bellButton()->click();
    EXPECT_TRUE(shell->showBellMenu());
    EXPECT_TRUE(shell->bellPopover()->isVisible());
    shell->bellButton()->click();
    EXPECT_FALSE(shell->showBellMenu());
    EXPECT_FALSE(shell->bellPopover()->isVisible());

    shell->accountButton()->click();
    ASSERT_TRUE(shell->accountPopover()->isVisible());
    // It stays under its button when the window grows.
    shell->resize(1300, 720);
    const QRect button(shell->accountButton()->mapTo(shell.get(), QPoint()), shell->accountButton()->size());
    // The centres must be less than half the popover's width apart, so the button's centre stays
    // within the popover's span. A popover 240 wide, for example, may be up to 119 off.
    EXPECT_LT(std::abs(shell->accountPopover()->geometry().center().x() - button.center().x()),
              shell->accountPopover()->width() / 2);
    EXPECT_GT(shell->accountPopover()->y(), button.top());
    // A press elsewhere in the window closes it and resets the state.
    QTest::mouseClick(shell->currentPage(), Qt::LeftButton, {}, QPoint(200, 300));
    // Flag and popover must agree, or the next click on the button, which toggles, would do the
    // opposite of what the user sees.
    EXPECT_FALSE(shell->showAccountMenu());
    EXPECT_FALSE(shell->accountPopover()->isVisible());

    // Without a session or profile.
    EXPECT_EQ(shell->accountMenuNameText(), u"Loading profile…"_s);
    EXPECT_EQ(shell->accountMenuEmailText(), u"Not signed in"_s);
    EXPECT_EQ(shell->accountMenuInitials(), u"?"_s);

    shell->accountButton()->click();
    shell->manageAccountButton()->click();
    EXPECT_FALSE(shell->showAccountMenu());
    EXPECT_TRUE(shell->showSettings());
    EXPECT_EQ(shell->settingsSection(), SettingsSection::account);
}

TEST_F(MainShellViewTest, EachShowRefreshesTheProfileThenLoadsSummaryAndMemories) {
    auto shell = makeShell();
    shell->show();
    // Memories come last in the chain, so once their request is in, the two before it can be
    // counted.
    ASSERT_TRUE(test::waitUntil([&] { return fixture.count("/api/memories") >= 1; }));
    EXPECT_EQ(fixture.count("/api/profiles_user"), 1);
    EXPECT_EQ(fixture.count("/api/insights/summary"), 1);
    // The order: profile, then summary, then memories.
    std::vector<std::string> paths;
    // Memories requests that directly follow one another are kept as one entry. Profile, summary,
    // memories, memories gives three paths, so a repeated request does not disturb the order
    // checked below.
    for (const auto& r : fixture.requests())
        if (r.path != "/api/memories" || paths.empty() || paths.back() != r.path) paths.push_back(r.path);
    ASSERT_GE(paths.size(), 3u);
    EXPECT_EQ(paths[0], "/api/profiles_user");
    EXPECT_EQ(paths[1], "/api/insights/summary");
    EXPECT_EQ(paths[2], "/api/memories");
    // Lets the first load finish before the window hides, so the second show does not meet a
    // memories load still running.
    ASSERT_TRUE(test::waitUntil([&] { return !memories->isLoading(); }));

    shell->hide();
    shell->show();
    ASSERT_TRUE(test::waitUntil([&] { return fixture.count("/api/insights/summary") >= 2; }));
    // Both conditions are needed: isLoading alone is still false until the second load of memories
    // begins.
    ASSERT_TRUE(test::waitUntil([&] { return !memories->isLoading() && fixture.count("/api/memories") >= 2; }));
    EXPECT_EQ(fixture.count("/api/profiles_user"), 1);  // once per session
    EXPECT_EQ(shell->loadTask()->runs(), 2);
    EXPECT_TRUE(shell->insights().summary().has_value());
}
