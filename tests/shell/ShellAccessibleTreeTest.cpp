// What a screen reader finds in each screen of the main window, read over
// AT-SPI as a table of role, name and state: the window itself, the page's
// texts and headings, the one-of-many choices as checked radio buttons, and
// named fields and memory controls.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include "AccessibleTreeReader.h"
#include "MemoriesTestSupport.h"
#include "ShellTestSupport.h"
#include "core/Scheduler.h"
#include "core/UserDefaults.h"
#include "design/CVAlert.h"
#include "design/FocusRing.h"
#include "onboarding/LabelButton.h"
#include "onboarding/MagicLinkForm.h"
#include "onboarding/OnboardingFooter.h"
#include "onboarding/OnboardingView.h"
#include "memories/CVMemoriesView.h"
#include "memories/MemoryEditorSheet.h"
#include "memories/MemoryRowView.h"
#include "memories/MemorySuggestionChip.h"
#include "pages/CVHomeView.h"
#include "shell/MainShellView.h"
#include "shell/RootView.h"
#include "shell/ShellPageFactories.h"
#include "shell/feedback/FeedbackView.h"
#include "shell/feedback/FeedbackWindowController.h"

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

// One entry a screen has to contain, looked up by role and name. Left at `any`, the state is not
// compared and the entry asserts presence alone.
struct Expected {
    QString role;
    QString name;
    // After `any` the values come in pairs, and each pair stands for the two values of one flag of
    // the node: `selected` and `unselected`, for example, both look at node->selected.
    enum State { any, checked, unchecked, selected, unselected, enabled, disabled, pressed, unpressed } state = any;
};

// Checks the entries one by one with EXPECT, so a single run reports every entry that is missing
// or in the wrong state. Nodes that are on the screen but not in the table are ignored.
void expectNodes(const QList<test::AccessibleNode>& nodes, const QList<Expected>& expected) {
    for (const Expected& e : expected) {
        const test::AccessibleNode* node = test::findNode(nodes, e.role, e.name);
        EXPECT_NE(node, nullptr) << "no " << e.role.toStdString() << " \"" << e.name.toStdString() << "\" in\n"
                                 << test::describeTree(nodes).toStdString();
        // A missing node has been reported by the line above and must not be dereferenced below.
        if (!node || e.state == Expected::any) continue;
        // Each branch compares one flag with the first name of its pair: for `unselected` the
        // right side is false, so node->selected has to be false too. The last branch is left with
        // `checked` and `unchecked`, because `any` has already gone on to the next entry.
        if (e.state == Expected::selected || e.state == Expected::unselected)
            EXPECT_EQ(node->selected, e.state == Expected::selected) << e.name.toStdString();
        else if (e.state == Expected::enabled || e.state == Expected::disabled)
            EXPECT_EQ(node->enabled, e.state == Expected::enabled) << e.name.toStdString();
        else if (e.state == Expected::pressed || e.state == Expected::unpressed)
            EXPECT_EQ(node->pressed, e.state == Expected::pressed) << e.name.toStdString();
        else
            EXPECT_EQ(node->checked, e.state == Expected::checked) << e.name.toStdString();
    }
}

class ShellAccessibleTreeTest : public test::ShellTest {};

// Shows `root` in front as the main window; its first run, else null.
OnboardingView* showFirstRun(RootView& root) {
    // The title is the name under which the window's frame appears in the expected tables.
    root.setWindowTitle(u"Quillory"_s);
    root.resize(1100, 720);
    root.show();
    root.activateWindow();
    // Keyboard focus needs an active window, and the callers check focus next. Null lets them stop
    // with an assertion of their own.
    if (!QTest::qWaitForWindowActive(&root)) return nullptr;
    // Also null when the root opened on another page, so the onboarding flag has to be removed
    // before the root is built.
    return qobject_cast<OnboardingView*>(root.currentPage());
}

// Shows `shell` in front on its memories page: the page once it lists `rows`
// memories, else null.
CVMemoriesView* showMemoriesPage(MainShellView& shell, MemoriesStore& memories, qsizetype rows) {
    shell.resize(1100, 720);
    shell.show();
    shell.activateWindow();
    if (!QTest::qWaitForWindowActive(&shell)) return nullptr;
    shell.select(MainSection::memories);
    CVMemoriesView* page = nullptr;
    // The page is looked up again on each poll because it may not exist right after select().
    // Waiting for loading and saving to end as well keeps rows from being replaced while a caller
    // holds one. With `rows` at 0 the wait ends on an empty page that has finished loading.
    const bool listed = test::waitUntil([&] {
        page = shell.findChild<CVMemoriesView*>();
        return page && page->isVisible() && page->rows().size() == rows && !memories.isLoading() &&
               !memories.isSaving();
    }, 20000);
    return listed ? page : nullptr;
}

}  // namespace

// Leads one shell through its screens in the order of the table and compares the tree read on each
// with that screen's entries. At the end it goes back to home to look inside a single button.
TEST_F(ShellAccessibleTreeTest, EveryScreenReadsAsNamedTextsAndControlsWithTheirState) {
    ASSERT_TRUE(test::accessibleBridgeOn);
    test::MemoriesEndpoint endpoint{fixture};
    const QString instruction = u"Answer in British English."_s;
    // The one memory is in place before the services and the shell start, so the first load finds
    // it. Its `true` is the enabled state that the memories screen expects as a checked box.
    endpoint.set({{u"m-1"_s, u"Spelling"_s, instruction, true, u"2026-01-01T12:00:00Z"_s}});
    startWithoutSession();

    MainShellView shell(*history, {*auth, *account, *memories, {}}, shellPages());
    shell.setWindowTitle(u"Quillory"_s);
    shell.resize(1100, 720);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    // The two lambdas below dereference the account's optional settings, and the table calls them
    // while it is being built, so the values must have arrived by now.
    ASSERT_TRUE(test::waitUntil([&] { return account->modelTier().has_value(); }, 20000));

    ASSERT_TRUE(account->outputStyle().has_value());
    // The expected choice is taken from the account rather than written down: if its style is
    // `standard`, Standard is expected checked, and Terse and Detailed unchecked.
    auto styleState = [&](OutputStyle::Value style) {
        return *account->outputStyle() == style ? Expected::checked : Expected::unchecked;
    };
    auto tierState = [&](ModelTier::Value tier) {
        return *account->modelTier() == tier ? Expected::checked : Expected::unchecked;
    };

    struct Screen {
        const char* name;
        std::function<void()> show;
        QList<Expected> expected;
    };
    // The order matters, since a step starts from what the one before left open. The chosen
    // suggestion needs the sheet that the memory editor step opened, and the prompt page step
    // closes that sheet before it selects its page.
    const QList<Screen> screens = {
        {"home", [] {},
         {{u"frame"_s, u"Quillory"_s},
          {u"push button"_s, u"Home"_s, Expected::selected},
          {u"push button"_s, u"Prompt"_s, Expected::unselected},
          {u"heading"_s, u"Prompt Engineer"_s},
          {u"heading"_s, u"Setup health"_s},
          {u"label"_s, u"Shortcut readiness, personalization, and your next useful action."_s}}},
        {"memories with a memory", [&] { shell.select(MainSection::memories); },
         {{u"heading"_s, u"Memories"_s},
          {u"label"_s, instruction},
          {u"push button"_s, u"Edit memory: "_s + instruction},
          {u"push button"_s, u"Delete memory: "_s + instruction},
          {u"check box"_s, u"Memory enabled: "_s + instruction, Expected::checked},
          {u"text"_s, u"Search memories"_s}}},
        {"memory editor", [&] { shell.setMemoriesShowAdd(true); },
         {{u"push button"_s, u"No em-dashes"_s, Expected::unpressed},
          {u"text"_s, u"Memory"_s}}},
        {"memory editor, a suggestion chosen",
         [&] {
             auto* sheet = shell.memoriesLayer() ? shell.memoriesLayer()->findChild<MemoryEditorSheet*>() : nullptr;
             // A failed assertion here returns from this lambda alone; the check around
             // screen.show() in the loop below is what stops the test.
             ASSERT_TRUE(sheet);
             // The chip keeps its name and changes its state: the same entry that was expected
             // unpressed a step earlier is now expected pressed.
             sheet->chip(u"no_emdash"_s)->click();
         },
         {{u"push button"_s, u"No em-dashes"_s, Expected::pressed}}},
        {"prompt page", [&] { shell.setMemoriesShowAdd(false); shell.select(MainSection::promptEngineering); },
         {{u"heading"_s, u"Prompt"_s},
          {u"push button"_s, u"Prompt"_s, Expected::selected},
          {u"push button"_s, u"Home"_s, Expected::unselected},
          {u"heading"_s, u"How Quillory rewrites for you"_s},
          {u"heading"_s, u"Privacy controls"_s},
          {u"label"_s, u"Output style"_s},
          {u"radio button"_s, u"Terse"_s, styleState(OutputStyle::terse)},
          {u"radio button"_s, u"Standard"_s, styleState(OutputStyle::standard)},
          {u"radio button"_s, u"Detailed"_s, styleState(OutputStyle::detailed)},
          {u"label"_s, u"Model"_s},
          {u"radio button"_s, u"Haiku"_s, tierState(ModelTier::fast)},
          {u"radio button"_s, u"Sonnet"_s, tierState(ModelTier::balanced)},
          {u"radio button"_s, u"Opus"_s, tierState(ModelTier::great)}}},
        {"history", [&] { shell.select(MainSection::history); },
         {{u"heading"_s, u"History"_s},
          {u"label"_s, u"Your recent rewrites, encrypted on the server for 30 days."_s}}},
        {"insights", [&] { shell.select(MainSection::insights); },
         {{u"heading"_s, u"Insights"_s},
          {u"radio button"_s, u"This week"_s, Expected::unchecked},
          {u"radio button"_s, u"All time"_s, Expected::unchecked},
          {u"radio button"_s, u"This month"_s, Expected::checked}}},
        {"settings", [&] { shell.openSettingsPopup(); },
         {{u"radio button"_s, u"System"_s, Expected::checked},
          {u"radio button"_s, u"Light"_s, Expected::unchecked},
          {u"radio button"_s, u"Dark"_s, Expected::unchecked},
          {u"text"_s, u"Display name"_s}}},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        ASSERT_NO_FATAL_FAILURE(screen.show());
        QList<test::AccessibleNode> nodes;
        // The page builds and loads on its own time: read until its last expected entry shows.
        test::waitUntil(
            [&] {
                // Assigned to the outer variable, so that after a timeout the last tree read is
                // still there to be compared and printed.
                nodes = test::readAccessibleTree();
                // The last entry of a table decides when reading stops, so it should be one the
                // new screen brings. The wait looks at role and name; states are compared
                // afterwards.
                const Expected& last = screen.expected.back();
                return test::findNode(nodes, last.role, last.name) != nullptr;
            },
            20000);
        ASSERT_FALSE(nodes.isEmpty()) << "nothing on the accessibility bus";
        expectNodes(nodes, screen.expected);
    }

    // The layer that draws a button's focus ring over its children has
    // nothing to say: the button holds its pill (with the label) alone.
    shell.dismissSettings();
    // The settings popup was the last screen shown and is dismissed first; the sample text button
    // is on the home page.
    shell.select(MainSection::home);
    std::optional<QStringList> inside;
    // The result stays empty until the button is found on the bus, and the assignment inside the
    // condition keeps the answer that ended the wait.
    test::waitUntil([&] { return (inside = test::childRolesOf(u"push button"_s, u"Copy sample text"_s)).has_value(); },
                    20000);
    ASSERT_TRUE(inside.has_value());
    // A second child would be an extra object for a screen reader to stop at; the roles found are
    // printed to show which one it is.
    EXPECT_EQ(inside->size(), 1) << inside->join(u", "_s).toStdString();
}

// The first run reads as texts and named controls, and each step puts the
// focus, ring showing, where its next key goes.
TEST(FirstRunAccessibleTreeTest, EachStepReadsAndFocusesItsNextAction) {
    ASSERT_TRUE(test::accessibleBridgeOn);
    const QString completeKey = QString::fromLatin1(RootView::onboardingCompleteKey);
    // Removed before the root is built, because a stored flag would open it on the sign-in page
    // and showFirstRun() would return null.
    UserDefaults::standard().remove(completeKey);
    RootView root;
    OnboardingView* firstRun = showFirstRun(root);
    ASSERT_NE(firstRun, nullptr);
    auto* footer = firstRun->findChild<OnboardingFooter*>();
    ASSERT_NE(footer, nullptr);

    using Step = OnboardingViewModel::Step;
    struct Case {
        Step step;
        QList<Expected> expected;
        // A function rather than a pointer, because the control may not exist until its step is on
        // screen. It is asked again on every poll.
        std::function<QWidget*()> focus;
    };
    // The labels count five steps; the second one has no row here, so the step is set from the
    // first straight to the third.
    const QList<Case> cases = {
        {Step::welcome,
         {{u"frame"_s, u"Quillory"_s},
          {u"label"_s, u"Setup step 1 of 5: Welcome"_s},
          {u"heading"_s, u"Welcome to Quillory"_s},
          {u"push button"_s, u"Get started"_s}},
         [&]() -> QWidget* { return footer->forwardButton(); }},
        {Step::signIn,
         {{u"label"_s, u"Setup step 3 of 5: Sign in"_s}, {u"text"_s, u"Email address"_s}},
         [&]() -> QWidget* {
             auto* form = firstRun->findChild<MagicLinkForm*>();
             // Without a form yet the target is null, which the poll below takes as not ready. The
             // cast gives both branches the same pointer type.
             return form ? static_cast<QWidget*>(form->emailField()) : nullptr;
         }},
        {Step::practice,
         {{u"label"_s, u"Setup step 4 of 5: Practice"_s},
          {u"heading"_s, u"Try it on a real prompt"_s},
          {u"push button"_s, u"Sharpen it"_s},
          {u"push button"_s, u"Continue"_s}},
         [&]() -> QWidget* { return footer->forwardButton(); }},
        {Step::done,
         {{u"label"_s, u"Setup step 5 of 5: Done"_s},
          {u"heading"_s, u"Quillory is live"_s},
          {u"label"_s, u"Use it anywhere"_s},
          {u"push button"_s, u"Open Quillory"_s}},
         [&]() -> QWidget* { return footer->completeButton(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        // Set through the model, with no key pressed on the step before, so the focus checked next
        // is what the step itself puts in place.
        firstRun->model().setStep(c.step);
        QWidget* target = nullptr;
        // EXPECT rather than ASSERT: when the focus is wrong, the step's tree is still read and
        // compared, which helps to tell why.
        EXPECT_TRUE(test::waitUntil([&] {
            target = c.focus();
            return target && target->hasFocus();
        })) << "the focus is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        // A line edit passes without a ring of this kind; any other target has to show one.
        if (target) EXPECT_TRUE(focusRing::shows(target) || qobject_cast<QLineEdit*>(target)) << "no ring on the focused control";
        QList<test::AccessibleNode> nodes;
        test::waitUntil(
            [&] {
                nodes = test::readAccessibleTree();
                return test::findNode(nodes, c.expected.back().role, c.expected.back().name) != nullptr;
            },
            20000);
        expectNodes(nodes, c.expected);
        // The e-mail field's frame around its text is not focused beside it.
        const QList<test::AccessibleNode> focused = test::focusedNodes(nodes);
        EXPECT_EQ(focused.size(), 1) << "focused:\n" << test::describeTree(focused).toStdString();
    }
    UserDefaults::standard().remove(completeKey);
}

// The sign-in screen of a returning user, through both stages of its form and
// a refused code: its title is a heading, the showcase and the form read as
// texts and named controls, and the red error line is a text too.
TEST_F(ShellAccessibleTreeTest, TheSignInScreenReadsInEachStageOfItsForm) {
    ASSERT_TRUE(test::accessibleBridgeOn);
    const QString completeKey = QString::fromLatin1(RootView::onboardingCompleteKey);
    // With the first run marked as finished and no session, the root opens on the sign-in page.
    UserDefaults::standard().setBool(completeKey, true);
    startWithoutSession();
    // The root gets the fixture's auth client and a factory for its history model. The services
    // made here report no user and answer the profile question at once, so history adds no waiting
    // to this test.
    RootView root(*auth, [this] {
        HistoryViewModel::Services services{[]() -> std::optional<QString> { return std::nullopt; },
                                            [](CancelToken) -> QCoro::Task<std::expected<bool, QString>> {
                                                co_return true;
                                            }};
        return std::make_unique<HistoryViewModel>(std::move(services), defaults);
    });
    root.setWindowTitle(u"Quillory"_s);
    root.resize(1100, 720);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    // The stage lambdas capture this variable by reference and run after the wait below has filled
    // it in.
    MagicLinkForm* form = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (form = root.currentPage()->findChild<MagicLinkForm*>()) != nullptr; }));

    struct Stage {
        const char* name;
        std::function<void()> reach;
        QList<Expected> expected;
    };
    // The stages run in order on the same form: the code stage needs the address sent from the
    // first, and the refused code needs the code field that the second one brings up.
    const QList<Stage> stages = {
        {"e-mail",
         [] {},
         {{u"frame"_s, u"Quillory"_s},
          {u"heading"_s, u"Let's get you started"_s},
          {u"label"_s, u"Sharpen any prompt before it reaches your AI."_s},
          {u"text"_s, u"Email address"_s},
          {u"push button"_s, u"Continue with email"_s, Expected::disabled}}},
        {"code",
         [&] {
             form->emailField()->setText(u"ada.lovelace@example.com"_s);
             form->sendCode(false);
             // The form changes stage after the service has answered, so the code field must not
             // be used before this wait ends.
             ASSERT_TRUE(test::waitUntil([&] { return form->stage() == MagicLinkForm::Stage::code; }, 20000));
         },
         {{u"label"_s, u"Enter the 6-digit code we sent to ada.lovelace@example.com"_s},
          {u"text"_s, u"Sign-in code"_s},
          {u"push button"_s, u"Verify"_s, Expected::disabled},
          {u"push button"_s, u"Resend code"_s, Expected::enabled}}},
        {"refused code",
         [&] {
             // Scripted before verifyCode() sends its request, and for one request alone.
             fixture.scriptOnce("POST", "/api/auth/verify-otp", test::FixtureService::json(400, std::string("{}")));
             form->codeField()->setText(u"000000"_s);
             form->verifyCode();
             ASSERT_TRUE(test::waitUntil([&] { return form->inlineError().has_value(); }, 20000));
         },
         {{u"text"_s, u"Sign-in code"_s}}},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.name);
        ASSERT_NO_FATAL_FAILURE(stage.reach());
        QList<Expected> expected = stage.expected;
        // The text of the error is known once the stage is reached, so it is added to a copy of
        // the table. Placed last, it is also the entry the wait looks for: after the refused code
        // the list is the code field and then the error label, and reading goes on until that
        // label appears.
        if (form->inlineError()) expected.append({u"label"_s, *form->inlineError()});
        QList<test::AccessibleNode> nodes;
        test::waitUntil(
            [&] {
                nodes = test::readAccessibleTree();
                return test::findNode(nodes, expected.back().role, expected.back().name) != nullptr;
            },
            20000);
        expectNodes(nodes, expected);
    }
    UserDefaults::standard().remove(completeKey);
}

// Every alert reads as a dialog named by its title, with its title and its
// message as texts and its buttons named without their Alt mark.
TEST_F(ShellAccessibleTreeTest, AnAlertReadsAsADialogWithItsTitleMessageAndButtons) {
    ASSERT_TRUE(test::accessibleBridgeOn);
    test::MemoriesEndpoint endpoint{fixture};
    const QString instruction = u"Answer in British English."_s;
    endpoint.set({{u"m-1"_s, u"Spelling"_s, instruction, true, u"2026-01-01T12:00:00Z"_s}});
    startWithoutSession();
    MainShellView shell(*history, {*auth, *account, *memories, {}}, shellPages());
    CVMemoriesView* page = showMemoriesPage(shell, *memories, 1);
    ASSERT_NE(page, nullptr);
    // Asks for the deletion, which opens the dialog; nothing below confirms it.
    page->rows().constFirst()->deleteButton()->click();
    // deleteDialog() may be null until the dialog has been made, so it is tested before it is
    // asked for its visibility.
    ASSERT_TRUE(test::waitUntil([&] { return page->deleteDialog() && page->deleteDialog()->isVisible(); }));
    CVAlert* alert = page->deleteDialog();
    // Title and message are taken from the alert itself, so these entries check that the bus
    // repeats what the widget says. The wording of the title is pinned by a literal further down.
    const QList<Expected> expected = {{u"dialog"_s, alert->windowTitle()},
                                      {u"label"_s, alert->title()},
                                      {u"label"_s, alert->message()},
                                      {u"push button"_s, u"Cancel"_s},
                                      {u"push button"_s, u"Delete"_s}};
    QList<test::AccessibleNode> nodes;
    test::waitUntil(
        [&] {
            nodes = test::readAccessibleTree();
            return test::findNode(nodes, u"push button"_s, u"Delete"_s) != nullptr;
        },
        20000);
    EXPECT_EQ(alert->windowTitle(), u"Delete this memory?"_s);
    expectNodes(nodes, expected);
    alert->close();
}

// "Open Quillory" pressed at the end of the first run: the shell opens on
// home with the focus on the page's first control rather than on the
// sidebar's toggle, and the screen reader is told. Its ring shows when the
// keyboard pressed it, not after a click (though the first run had put a ring
// on "Open Quillory").
TEST_F(ShellAccessibleTreeTest, TheFirstRunsEndFocusesHomesFirstControl) {
    ASSERT_TRUE(test::accessibleBridgeOn);
    // `press` is how the button is worked, and `ring` is whether home's first control has to show
    // its focus ring afterwards.
    struct Case {
        const char* name;
        std::function<void(QAbstractButton*)> press;
        bool ring;
    };
    const QList<Case> cases = {
        {"Return", [](QAbstractButton* open) { QTest::keyClick(open, Qt::Key_Return); }, true},
        {"a click", [](QAbstractButton* open) { QTest::mouseClick(open, Qt::LeftButton); }, false},
    };
    const QString completeKey = QString::fromLatin1(RootView::onboardingCompleteKey);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Completing the first run stores the flag, so it is removed again for every case;
        // otherwise the second root would not open on the first run.
        UserDefaults::standard().remove(completeKey);
        // With a signed-in user the end of the first run leads to the shell. Without a session it
        // would lead to the sign-in page, and the wait for home would run out.
        startSignedIn(u"ada.lovelace@example.com"_s);
        RootView root(*auth, [this] {
            HistoryViewModel::Services services{[]() -> std::optional<QString> { return u"user"_s; },
                                                [](CancelToken) -> QCoro::Task<std::expected<bool, QString>> {
                                                    co_return true;
                                                }};
            return std::make_unique<HistoryViewModel>(std::move(services), defaults);
        });
        OnboardingView* firstRun = showFirstRun(root);
        ASSERT_NE(firstRun, nullptr);
        firstRun->model().setStep(OnboardingViewModel::Step::done);
        QAbstractButton* open = firstRun->findChild<OnboardingFooter*>()->completeButton();
        ASSERT_TRUE(test::waitUntil([&] { return open->hasFocus() && focusRing::shows(open); }));
        c.press(open);

        CVHomeView* home = nullptr;
        // Names the widget that has the focus at the moment it is called, so a failure message
        // tells where the focus really went.
        const auto onWhat = [] {
            QWidget* w = QApplication::focusWidget();
            return w ? w->accessibleName().toStdString() + " " + w->metaObject()->className() : std::string("nothing");
        };
        ASSERT_TRUE(test::waitUntil([&] {
            auto* shell = qobject_cast<MainShellView*>(root.currentPage());
            // Each cast gives null while another page is still the current one, and `home` is
            // dereferenced once both have succeeded.
            home = shell ? qobject_cast<CVHomeView*>(shell->currentPage()) : nullptr;
            return home && home->copyButton()->hasFocus();
        })) << "focus on " << onWhat();
        EXPECT_EQ(focusRing::shows(home->copyButton()), c.ring);
        QList<test::AccessibleNode> nodes;
        EXPECT_TRUE(test::waitUntilFocused(nodes, u"push button"_s, u"Copy sample text"_s))
            << test::describeTree(nodes).toStdString();
        // Looked at again after the wait for the bus, since something that finishes late could
        // have moved the focus on in the meantime.
        EXPECT_EQ(home->copyButton(), QApplication::focusWidget()) << "focus on " << onWhat();
    }
    UserDefaults::standard().remove(completeKey);
}

// A memory deleted through its alert, or the first one added from the empty
// state: the screen reader is told the focus is on the edit button of the
// row where the next action is (the one now in the deleted one's place, or
// the new one).
TEST_F(ShellAccessibleTreeTest, AfterADeleteOrTheFirstAddARowsEditHasTheFocus) {
    ASSERT_TRUE(test::accessibleBridgeOn);
    using Memories = QList<MemoriesClient::CustomMemory>;
    // `start` is what the server holds when the shell opens, `act` is the user's work, and the
    // last two fields are the number of rows it leaves and the name of the button that must end up
    // focused.
    struct Case {
        const char* name;
        Memories start;
        std::function<void(MainShellView&, CVMemoriesView*)> act;
        qsizetype rowsAfter;
        QString focusedEdit;
    };
    // Sends the key to whatever has the focus, as a keyboard does, so a flow that puts the focus
    // in the wrong place fails. Some widget must have the focus when this is called.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, mods);
    };
    // The add goes from no rows to one, the delete from two rows to one. The delete takes the
    // first row, m-1, so m-2 moves into its place and its text is in the expected name.
    const QList<Case> cases = {
        {"the first add: the new row",
         {},
         [&](MainShellView& shell, CVMemoriesView* page) {
             ASSERT_TRUE(test::waitUntil([&] { return page->emptyAddButton()->isVisible(); }));
             // The focus reason is the one the Tab key gives, so the button is reached as a
             // keyboard user would reach it.
             page->emptyAddButton()->setFocus(Qt::TabFocusReason);
             press(Qt::Key_Return);
             MemoryEditorSheet* sheet = nullptr;
             // Typing starts when the editor has the focus. This wait covers both the making of
             // the sheet and the focus moving into it.
             ASSERT_TRUE(test::waitUntil([&] {
                 sheet = shell.memoriesLayer() ? shell.memoriesLayer()->findChild<MemoryEditorSheet*>() : nullptr;
                 return sheet && QApplication::focusWidget() == static_cast<QWidget*>(sheet->editor());
             }));
             QTest::keyClicks(sheet->editor(), u"Use metric units."_s);
             sheet->primaryButton()->setFocus(Qt::TabFocusReason);
             press(Qt::Key_Return);
         },
         1, u"Edit memory: Use metric units."_s},
        {"a delete: the next row",
         {{u"m-1"_s, u"Spelling"_s, u"Answer in British English."_s, true, u"2026-01-02T12:00:00Z"_s},
          {u"m-2"_s, u"Length"_s, u"Stay under two hundred words."_s, true, u"2026-01-01T12:00:00Z"_s}},
         [&](MainShellView&, CVMemoriesView* page) {
             page->rows().constFirst()->deleteButton()->setFocus(Qt::TabFocusReason);
             press(Qt::Key_Return);
             // press() aims at the focused widget, so the dialog has to be the active window
             // before the shortcut is sent; otherwise the key would go to the page behind it.
             ASSERT_TRUE(test::waitUntil([&] { return page->deleteDialog() && page->deleteDialog()->isActiveWindow(); }));
             // Alt+D is the shortcut of the alert's Delete button, so this confirms the deletion
             // without a mouse.
             press(Qt::Key_D, Qt::AltModifier);
         },
         1, u"Edit memory: Stay under two hundred words."_s},
    };
    test::MemoriesEndpoint endpoint{fixture};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server's list is replaced before the services start, so the case's first load
        // already returns its own memories.
        endpoint.set(c.start);
        startWithoutSession();
        MainShellView shell(*history, {*auth, *account, *memories, {}}, shellPages());
        CVMemoriesView* page = showMemoriesPage(shell, *memories, c.start.size());
        ASSERT_NE(page, nullptr);
        ASSERT_NO_FATAL_FAILURE(c.act(shell, page));
        // The number of rows can be right while the change is still being saved, so both are
        // waited for before the focus is judged.
        ASSERT_TRUE(test::waitUntil([&] { return page->rows().size() == c.rowsAfter && !memories->isSaving(); }));
        QList<test::AccessibleNode> nodes;
        // The name carries the memory's text, so an edit button focused in another row does not
        // pass.
        EXPECT_TRUE(test::waitUntilFocused(nodes, u"push button"_s, c.focusedEdit)) << test::describeTree(nodes).toStdString();
    }
}

// The memory sheet opened from the keyboard, to add or to edit: a screen
// reader hears the focus come to the named editor and nowhere else, and finds
// the editor the one focused object (not the sheet around it as well).
TEST_F(ShellAccessibleTreeTest, TheMemorySheetIsHeardAsItsEditorAlone) {
    ASSERT_TRUE(test::accessibleBridgeOn);
    struct Case {
        const char* name;
        // Finds the button when the case runs, so the edit button comes from the rows present at
        // that time.
        std::function<CVButton*(CVMemoriesView*)> opener;
    };
    const QList<Case> cases = {
        {"add", [](CVMemoriesView* page) { return page->addButton(); }},
        {"edit", [](CVMemoriesView* page) { return page->rows().constFirst()->editButton(); }},
    };
    test::MemoriesEndpoint endpoint{fixture};
    endpoint.set({{u"m-1"_s, u"Spelling"_s, u"Answer in British English."_s, true, u"2026-01-01T12:00:00Z"_s}});
    startWithoutSession();
    MainShellView shell(*history, {*auth, *account, *memories, {}}, shellPages());
    CVMemoriesView* page = showMemoriesPage(shell, *memories, 1);
    ASSERT_NE(page, nullptr);
    test::FocusGainLog heard;
    // A log that hears nothing would make the waits below fail as if the focus were wrong, so this
    // is settled first.
    ASSERT_TRUE(heard.listening());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVButton* opener = c.opener(page);
        // The result is a position in the log, and the gains from there on belong to this case. It
        // is empty when the focus on the opener was not reported.
        const std::optional<qsizetype> before = heard.focusAndHear(opener);
        ASSERT_TRUE(before.has_value()) << "the focus on the opener is never heard";
        QTest::keyClick(opener, Qt::Key_Return);
        MemoryEditorSheet* sheet = nullptr;
        // Waits for the focus inside Qt first; after that the bus is asked whether it tells the
        // same.
        ASSERT_TRUE(test::waitUntil([&] {
            sheet = shell.memoriesLayer() ? shell.memoriesLayer()->findChild<MemoryEditorSheet*>() : nullptr;
            return sheet && QApplication::focusWidget() == static_cast<QWidget*>(sheet->editor());
        }));
        QList<test::AccessibleNode> nodes;
        EXPECT_TRUE(test::waitUntilFocused(nodes, u"text"_s, u"Memory"_s)) << test::describeTree(nodes).toStdString();
        const QList<test::AccessibleNode> focused = test::focusedNodes(nodes);
        EXPECT_EQ(focused.size(), 1) << "focused:\n" << test::describeTree(focused).toStdString();
        QList<test::FocusGainLog::Gain> gains;
        // A report of the opener's own focus may still come in late (under load
        // it was given more than once).
        EXPECT_TRUE(test::waitUntil([&] {
            // Taken afresh from the log on each poll, so a report that has just arrived is
            // included. The wait ends at the first gain that is not the opener's.
            gains = heard.gained().mid(*before);
            gains.removeIf([&](const test::FocusGainLog::Gain& gain) { return gain.object == opener; });
            return !gains.isEmpty();
        }));
        // All gains left over have to be the editor under its name, so a stop on the sheet on the
        // way there fails the test. The object may be null if it has been deleted since the
        // report.
        for (const test::FocusGainLog::Gain& gain : gains)
            EXPECT_TRUE(gain.object == sheet->editor() && gain.name == u"Memory"_s)
                << "heard the focus on " << (gain.object ? gain.object->metaObject()->className() : "a deleted object")
                << " \"" << gain.name.toStdString() << "\"";
        // Escape's press alone: Qt's accessibility bridge holds a copy of each
        // key event until the registry answers, and loses the release's copy
        // when the editor that would get it has closed by then.
        QTest::keyPress(sheet->editor(), Qt::Key_Escape);
        // The sheet has to be gone before the next case, whose search would otherwise find the old
        // one. Either the whole layer has gone or it no longer holds a sheet.
        ASSERT_TRUE(test::waitUntil(
            [&] { return !shell.memoriesLayer() || !shell.memoriesLayer()->findChild<MemoryEditorSheet*>(); }));
    }
}

// The feedback window through a failed send and a sent one: in each phase a
// screen reader finds its heading, texts and controls with their state, and
// the one focused object is where the next action is: the message while it
// is written and again after a failure, Cancel while it is sent, Close on
// the success screen, which Escape closes.
TEST_F(ShellAccessibleTreeTest, TheFeedbackWindowReadsAndFocusesTheNextActionInEachPhase) {
    ASSERT_TRUE(test::accessibleBridgeOn);
    // Each answer waits until the test lets it go, so the sending phase
    // stays on screen while it is read.
    std::atomic<bool> answerHeld = true;
    // Atomic like answerHeld, because the test changes both while a request may be waiting in the
    // handler.
    std::atomic<int> status = 500;
    // The success screen's own close, 2 s on, waits for this clock, which
    // never moves: the screen stays while it is read.
    ScopedManualScheduler clock;
    fixture.handle("POST", "/api/feedback", [&](const test::FixtureService::Request&) {
        // The hold has an end: 12000 turns of 5 ms are 60 s, after which the answer goes out even
        // if the test never released it.
        for (int i = 0; answerHeld && i < 12000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The status is read after the hold, so it may be changed up to the moment the answer is
        // let go.
        return test::FixtureService::json(status, std::string("{}"));
    });
    FeedbackWindowController controller;
    controller.show(FeedbackMode::feedback);
    // The phases below are told by keyboard focus, which needs the window to be active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller.window()));
    FeedbackView* view = controller.view();
    auto* editor = view->findChild<QPlainTextEdit*>();
    ASSERT_NE(editor, nullptr);
    // Ctrl+Return in the message field sends the feedback, so the Send button need not have the
    // focus.
    const auto sendFromTheMessage = [&] { QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier); };
    // Lets the waiting answer go, waits for the phase it leads to, and holds answers again so that
    // the next send stays in its sending phase. Returns false if the phase was not reached.
    const auto released = [&](FeedbackView::Phase phase) {
        answerHeld = false;
        const bool reached = test::waitUntil([&] { return view->phase() == phase; });
        answerHeld = true;
        return reached;
    };

    // These entries are expected in every phase, on top of the phase's own; Close stays enabled
    // even while a message is being sent.
    const QList<Expected> header = {{u"frame"_s, u"Send Feedback \u2014 Quillory"_s},
                                    {u"heading"_s, u"Send Feedback"_s},
                                    {u"label"_s, u"We read every message"_s},
                                    {u"push button"_s, u"Close"_s, Expected::enabled}};
    struct Phase {
        const char* name;
        // Brings the window into the phase and returns false if that did not work, which stops the
        // test before the tree is read.
        std::function<bool()> enter;
        QList<Expected> expected;
        Expected focused;
    };
    // The phases follow one another in the same window. The text typed in the second one has to
    // survive the failed send: Send is expected enabled again after the failure, and the last
    // phase sends without typing anything.
    const QList<Phase> phases = {
        {"empty", [] { return true; },
         {{u"label"_s, u"Message"_s},
          {u"push button"_s, u"Cancel"_s, Expected::enabled},
          {u"push button"_s, u"Send"_s, Expected::disabled}},
         {u"text"_s, u"Message"_s}},
        {"written", [&] { QTest::keyClicks(editor, u"The panel is great."_s); return true; },
         {{u"push button"_s, u"Send"_s, Expected::enabled}},
         {u"text"_s, u"Message"_s}},
        {"sending", [&] { sendFromTheMessage(); return view->phase() == FeedbackView::Phase::sending; },
         {{u"text"_s, u"Message"_s, Expected::disabled},
          {u"push button"_s, u"Sending\u2026"_s, Expected::disabled},
          {u"push button"_s, u"Cancel"_s, Expected::enabled}},
         {u"push button"_s, u"Cancel"_s}},
        {"failed", [&] { return released(FeedbackView::Phase::failure); },
         {{u"label"_s, u"Failed to send \u2014 please try again."_s},
          {u"text"_s, u"Message"_s, Expected::enabled},
          {u"push button"_s, u"Send"_s, Expected::enabled}},
         {u"text"_s, u"Message"_s}},
        {"sent", [&] {
             // Changed while no answer is being held, so the next request is the first to get 200
             // instead of 500.
             status = 200;
             sendFromTheMessage();
             // The answer is released only if the second send really started; otherwise the phase
             // fails here without waiting.
             return view->phase() == FeedbackView::Phase::sending && released(FeedbackView::Phase::success);
         },
         {{u"label"_s, u"Thanks for the feedback!"_s}},
         {u"push button"_s, u"Close"_s}},
    };
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.name);
        ASSERT_TRUE(phase.enter());
        QList<test::AccessibleNode> nodes;
        // Waits for the focus to arrive on the bus and leaves the tree in `nodes`, which the
        // checks after it share.
        EXPECT_TRUE(test::waitUntilFocused(nodes, phase.focused.role, phase.focused.name))
            << test::describeTree(nodes).toStdString();
        expectNodes(nodes, header + phase.expected);
        const QList<test::AccessibleNode> focused = test::focusedNodes(nodes);
        EXPECT_EQ(focused.size(), 1) << "focused:\n" << test::describeTree(focused).toStdString();
    }
    // Nothing left to act on but closing, which Escape does.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return controller.window() == nullptr; })) << "Escape left the sent message's window open";
    // The handler refers to variables of this test, so nothing is left holding an answer at the
    // end.
    answerHeld = false;
}
