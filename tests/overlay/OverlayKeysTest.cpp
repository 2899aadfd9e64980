/*
 * Drives the overlay with real key presses and button clicks on the driven clock and checks which
 * callback comes out, how often and with what text. A table runs stage, key and keyboard target
 * against each other; the tests after it cover the text that is accepted, repeated input, a
 * replaced overlay, the failure buttons and Back. Each scenario empties the shared log, shows a
 * new overlay, sets its stage on the model and settles before it acts. Buttons that play the exit
 * animation report only after it, so those checks settle once more before they read the log.
 */
#include <QTest>

#include "OverlayTestSupport.h"
#include "overlay/OverlayActionButton.h"
#include "overlay/PromptEditor.h"
#include "overlay/RefineInstructionField.h"

using namespace corvane;
using namespace corvane::test;
using Stage = OverlayViewModel::ImproveStage;

namespace {

// The widget that receives the key: field is the prompt editor if the stage has one, otherwise the
// refinement field; slab is the overlay view itself, as when no text field has the keyboard.
enum class Where { field, slab };
enum class Fires { none, accept, cancel, improveRequest, improveSubmit, retry };

// One row of the table. What fires and whether the key is consumed are separate answers: Return
// while loading fires nothing yet is consumed, while Tab outside the editor in refined fires
// nothing and is left unconsumed.
struct KeyCase {
    const char* name;
    // A factory rather than a value, called once per row after the overlay is shown, so each row
    // sets a freshly made stage.
    std::function<Stage()> stage;
    QString instruction;  // typed into the refinement field first
    Where where;
    int key;
    Fires fires;
    bool animated;  // the slab's exit animation plays first (0.25 s)
    bool consumed;
};

Stage ready() { return Stage::ready(sampleResult(), false); }
Stage refined() { return Stage::refined(QStringLiteral("Refined text"), std::nullopt); }

// Reads the one counter that belongs to an expected outcome. For none it returns 0 whatever the
// log holds, so the table checks the total for those rows instead.
int count(const CallbackLog& log, Fires f) {
    switch (f) {
    case Fires::accept: return int(log.accepted.size());
    case Fires::cancel: return log.cancelled;
    case Fires::improveRequest: return log.improveRequested;
    case Fires::improveSubmit: return log.improveSubmitted;
    case Fires::retry: return log.retried;
    case Fires::none: return 0;
    }
    // Reached only by a value outside the enumerators, as every one of them returns in the switch;
    // it gives each path through the function a return value.
    return 0;
}

class OverlayKeys : public OverlayFixture {};

}  // namespace

TEST_F(OverlayKeys, StageByKeyTable) {
    // Two nested lambdas: the outer takes the error, the inner is the factory the table stores.
    // The inner one captures by value because the argument is gone by the time the row runs.
    const auto failed = [](ImprovementError e) { return [e] { return Stage::failed(e); }; };
    const auto loading = [] { return Stage::loading(OverlayViewModel::LoadingKind::improving); };
    const auto refining = [] { return Stage::refining(); };
    const auto limited = [] { return Stage::rateLimited(QStringLiteral("Too many requests"), 30.0); };
    using enum Fires;
    // The same key can take two routes, so most keys appear once in the field and once on the
    // slab. Return in the ready editor accepts immediately, for example, while Return on the slab
    // accepts only after the 0.25 s exit animation.
    const KeyCase cases[] = {
        // ready: the editor acts at once; outside it Return goes to Accept (animated).
        {"ready Return in editor", ready, {}, Where::field, Qt::Key_Return, accept, false, true},
        {"ready Enter in editor", ready, {}, Where::field, Qt::Key_Enter, accept, false, true},
        {"ready Escape in editor", ready, {}, Where::field, Qt::Key_Escape, cancel, false, true},
        {"ready Tab in editor", ready, {}, Where::field, Qt::Key_Tab, improveRequest, false, true},
        {"ready Return outside", ready, {}, Where::slab, Qt::Key_Return, accept, true, true},
        {"ready Enter outside", ready, {}, Where::slab, Qt::Key_Enter, accept, true, true},
        {"ready Escape outside", ready, {}, Where::slab, Qt::Key_Escape, cancel, false, true},
        {"ready Tab outside", ready, {}, Where::slab, Qt::Key_Tab, improveRequest, false, true},
        // refined: Tab reaches the coordinator only from the editor.
        {"refined Return in editor", refined, {}, Where::field, Qt::Key_Return, accept, false, true},
        {"refined Tab in editor", refined, {}, Where::field, Qt::Key_Tab, improveRequest, false, true},
        {"refined Return outside", refined, {}, Where::slab, Qt::Key_Return, accept, true, true},
        {"refined Escape outside", refined, {}, Where::slab, Qt::Key_Escape, cancel, false, true},
        {"refined Tab outside", refined, {}, Where::slab, Qt::Key_Tab, none, false, false},
        // refining: the field sends only a request that is not blank.
        {"refining Return in field", refining, QStringLiteral("shorter"), Where::field, Qt::Key_Return, improveSubmit, false, true},
        {"refining Enter in field", refining, QStringLiteral("shorter"), Where::field, Qt::Key_Enter, improveSubmit, false, true},
        {"refining blank Return in field", refining, QStringLiteral("  \n "), Where::field, Qt::Key_Return, none, false, true},
        {"refining Escape in field", refining, {}, Where::field, Qt::Key_Escape, cancel, false, true},
        {"refining Tab in field", refining, {}, Where::field, Qt::Key_Tab, none, false, false},
        {"refining Return outside", refining, QStringLiteral("shorter"), Where::slab, Qt::Key_Return, improveSubmit, false, true},
        {"refining blank Return outside", refining, {}, Where::slab, Qt::Key_Return, improveSubmit, false, true},
        {"refining Escape outside", refining, {}, Where::slab, Qt::Key_Escape, cancel, false, true},
        // failed: Return runs the recovery, Escape the Cancel button (animated).
        {"timeout Return", failed(ImprovementError::timeout()), {}, Where::slab, Qt::Key_Return, retry, false, true},
        {"server Enter", failed(ImprovementError::server(503)), {}, Where::slab, Qt::Key_Enter, retry, false, true},
        {"timeout Escape", failed(ImprovementError::timeout()), {}, Where::slab, Qt::Key_Escape, cancel, true, true},
        {"timeout Tab", failed(ImprovementError::timeout()), {}, Where::slab, Qt::Key_Tab, none, false, false},
        {"sign-in Return", failed(ImprovementError::notSignedIn()), {}, Where::slab, Qt::Key_Return, cancel, true, true},
        {"nothing selected Return", failed(ImprovementError::noTextSelected()), {}, Where::slab, Qt::Key_Return, none, false, true},
        {"nothing selected Escape", failed(ImprovementError::noTextSelected()), {}, Where::slab, Qt::Key_Escape, cancel, true, true},
        // rate limited and loading.
        {"rate limited Return", limited, {}, Where::slab, Qt::Key_Return, none, false, true},
        {"rate limited Escape", limited, {}, Where::slab, Qt::Key_Escape, cancel, true, true},
        {"loading Return", loading, {}, Where::slab, Qt::Key_Return, none, false, true},
        {"loading Escape", loading, {}, Where::slab, Qt::Key_Escape, cancel, false, true},
        {"loading Tab", loading, {}, Where::slab, Qt::Key_Tab, none, false, false},
    };

    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The log belongs to the fixture and outlives a row, so it is emptied here; otherwise the
        // totals below would include the callbacks of earlier rows.
        log = {};
        OverlayViewModel* model = show(QStringLiteral("draft"), false);
        model->setImproveStage(c.stage());
        settle();
        // The request goes in through the model once the stage has settled. Rows with an empty
        // instruction skip this and keep whatever the new overlay starts with.
        if (!c.instruction.isEmpty()) model->setImproveInstruction(c.instruction);
        QWidget* target = view();
        if (c.where == Where::field) {
            // A stage without a prompt editor falls back to the refinement field. The cast gives
            // both branches the common type QWidget*, which the conditional operator can't find
            // for two unrelated pointer types. If neither exists, the assertion below ends the
            // whole test, not just this row.
            target = view()->promptEditor() ? static_cast<QWidget*>(view()->promptEditor()) : view()->refineField();
            ASSERT_NE(target, nullptr);
        }
        const bool consumed = press(target, c.key);
        EXPECT_EQ(consumed, c.consumed);
        // Checked before the clock moves, so it tells whether the key itself started the exit
        // animation.
        EXPECT_EQ(view()->isDismissing(), c.animated);
        if (c.animated) {
            EXPECT_EQ(log.total(), 0) << "fired before the exit animation";
            // Brackets the 0.25 s from both sides: at 0.249 s nothing may have fired, and the
            // further 0.002 s brings the clock to 0.251 s, just past the end.
            clock.scheduler.advance(0.249);
            EXPECT_EQ(log.total(), 0);
            clock.scheduler.advance(0.002);
        }
        if (c.fires == Fires::none) {
            EXPECT_EQ(log.total(), 0);
        } else {
            // The two counts belong together: the expected callback ran once, and a total of 1
            // shows that no other callback ran beside it.
            EXPECT_EQ(count(log, c.fires), 1);
            EXPECT_EQ(log.total(), 1);
        }
        // Compared with the model's edited text rather than a literal, so the same line serves the
        // ready and the refined rows, whose texts differ.
        if (c.fires == Fires::accept) EXPECT_EQ(log.accepted.front(), model->editedImprovedPrompt());
    }
}

TEST_F(OverlayKeys, AcceptWritesTheEditOrTheStageText) {
    // Return in the editor accepts the edit exactly as typed.
    OverlayViewModel* model = show();
    model->setImproveStage(ready());
    settle();
    // The blanks at both ends are the point of this text: they must reach the accept callback
    // untrimmed. No settle follows the key press, because Return in the editor accepts without the
    // exit animation.
    view()->promptEditor()->setPlainText(QStringLiteral("  my own words  "));
    press(view()->promptEditor(), Qt::Key_Return);
    ASSERT_EQ(log.accepted.size(), 1u);
    EXPECT_EQ(log.accepted[0], QStringLiteral("  my own words  "));

    // Held with Shift or Ctrl, Return accepts as well and adds no line break.
    for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        log = {};
        // Accepting closes the overlay, so each modifier needs a new one, and the model pointer
        // must be taken again because every show installs another model.
        model = show();
        model->setImproveStage(ready());
        settle();
        view()->promptEditor()->setPlainText(QStringLiteral("one line"));
        press(view()->promptEditor(), Qt::Key_Return, mods);
        ASSERT_EQ(log.accepted.size(), 1u) << int(mods);
        EXPECT_EQ(log.accepted[0], QStringLiteral("one line"));
    }

    // Clearing the editor and pressing Accept writes the service's text.
    log = {};
    model = show();
    model->setImproveStage(ready());
    settle();
    // Clearing the editor also empties the model's edited text, which the next line confirms.
    // Accept then has no edit to write and falls back to the improved prompt of the stage.
    view()->promptEditor()->clear();
    EXPECT_TRUE(model->editedImprovedPrompt().isEmpty());
    view()->actionButton(QStringLiteral("Accept"))->click();
    settle();
    ASSERT_EQ(log.accepted.size(), 1u);
    EXPECT_EQ(log.accepted[0], sampleResult().improvedPrompt);

    // The text is read when the deferred action runs, not at the press.
    log = {};
    model = show();
    model->setImproveStage(refined());
    settle();
    view()->actionButton(QStringLiteral("Accept"))->click();
    // Changes the text between the click and the end of the exit animation. The accepted text must
    // be this later one, so the deferred action has to read the model when it runs instead of
    // keeping a copy from the click.
    model->setEditedImprovedPrompt(QStringLiteral("changed meanwhile"));
    settle();
    ASSERT_EQ(log.accepted.size(), 1u);
    EXPECT_EQ(log.accepted[0], QStringLiteral("changed meanwhile"));
}

TEST_F(OverlayKeys, EmptyResultKeepsAcceptDisabledButTheEditorAccepts) {
    OverlayViewModel* model = show(QStringLiteral("draft"), false);
    model->setImproveStage(Stage::ready(sampleResult(QString()), false));
    settle();
    auto* accept = view()->actionButton(QStringLiteral("Accept"));
    ASSERT_NE(accept, nullptr);
    EXPECT_FALSE(accept->isEnabled());
    // Return in an empty editor inserts a line break and accepts nothing.
    press(view()->promptEditor(), Qt::Key_Return);
    EXPECT_EQ(log.total(), 0);
    EXPECT_EQ(view()->promptEditor()->toPlainText(), QStringLiteral("\n"));
    view()->promptEditor()->setPlainText(QStringLiteral("typed"));
    // Text in the editor doesn't enable the button, which stays disabled for this empty result.
    // Return in the editor takes its own route and accepts what was typed.
    EXPECT_FALSE(accept->isEnabled());
    press(view()->promptEditor(), Qt::Key_Return);
    ASSERT_EQ(log.accepted.size(), 1u);
    EXPECT_EQ(log.accepted[0], QStringLiteral("typed"));
    // Tab never types a tab character.
    press(view()->promptEditor(), Qt::Key_Tab);
    EXPECT_FALSE(view()->promptEditor()->toPlainText().contains(QLatin1Char('\t')));
}

TEST_F(OverlayKeys, OneAcceptPerSlab) {
    // A double click on Accept writes the text once.
    OverlayViewModel* model = show();
    model->setImproveStage(ready());
    settle();
    auto* accept = view()->actionButton(QStringLiteral("Accept"));
    // Both clicks land before the exit animation has run, so the second meets an accept that is
    // already pending and must not queue another.
    accept->click();
    accept->click();
    settle();
    EXPECT_EQ(log.accepted.size(), 1u);
    EXPECT_EQ(log.cancelled, 0);

    // Accept, then Escape during the exit animation: in the editor, outside it
    // and at the panel; only the accept runs.
    log = {};
    model = show(QStringLiteral("again"), false);
    model->setImproveStage(ready());
    settle();
    view()->actionButton(QStringLiteral("Accept"))->click();
    // Stops 0.1 s into the 0.25 s animation, so the accept is still pending while the keys and the
    // click below arrive.
    clock.scheduler.advance(0.1);
    // The key has no effect on the outcome but is still reported as consumed. The same Escape then
    // goes to the view and the panel, since each could handle it by a route of its own.
    EXPECT_TRUE(press(view()->promptEditor(), Qt::Key_Escape));
    press(view(), Qt::Key_Escape);
    press(controller->panel(), Qt::Key_Escape);
    press(view()->promptEditor(), Qt::Key_Return);
    press(controller->panel(), Qt::Key_Return);
    view()->actionButton(QStringLiteral("Accept"))->click();
    settle();
    EXPECT_EQ(log.accepted.size(), 1u);
    EXPECT_EQ(log.cancelled, 0);
    EXPECT_EQ(log.total(), 1);
}

TEST_F(OverlayKeys, DeferredActionOfAReplacedOverlayDoesNothing) {
    OverlayViewModel* first = show(QStringLiteral("first"), false);
    first->setImproveStage(ready());
    settle();
    view()->actionButton(QStringLiteral("Accept"))->click();
    clock.scheduler.advance(0.1);
    // A newer capture takes the panel before the first accept runs.
    OverlayViewModel* second = show(QStringLiteral("second"), false);
    EXPECT_EQ(log.total(), 0);
    second->setImproveStage(ready());
    settle();
    EXPECT_TRUE(log.accepted.empty());
    // Asks the second overlay's view: the dismissal begun on the first must not carry over to it.
    EXPECT_FALSE(view()->isDismissing());
}

TEST_F(OverlayKeys, RecoveriesAndTryAgain) {
    int signIns = 0, settings = 0;
    // These two hooks sit on the controller, not among the callbacks passed with an overlay, so
    // they are counted in local variables and don't add to the log's total.
    controller->openSignIn = [&] { ++signIns; };
    controller->openAccessibilitySettings = [&] { ++settings; };

    OverlayViewModel* model = show();
    // A server error with status 401 is offered the sign-in button, while the 404 further down
    // gets "Try again".
    model->setImproveStage(Stage::failed(ImprovementError::server(401, QStringLiteral("expired"))));
    settle();
    view()->actionButton(QStringLiteral("Open sign-in"))->click();
    // The click only starts the exit animation. After it, both the cancel callback and the hook
    // have run once: leaving for sign-in also ends the overlay's session.
    EXPECT_EQ(signIns, 0);
    settle();
    EXPECT_EQ(log.cancelled, 1);
    EXPECT_EQ(signIns, 1);

    log = {};
    model = show();
    model->setImproveStage(Stage::failed(ImprovementError::accessibilityDenied()));
    settle();
    view()->actionButton(QStringLiteral("Open Settings"))->click();
    settle();
    EXPECT_EQ(log.cancelled, 1);
    EXPECT_EQ(settings, 1);

    // "Try again" leaves the slab up.
    log = {};
    model = show();
    model->setImproveStage(Stage::failed(ImprovementError::server(404)));
    settle();
    const auto buttons = view()->actionButtons();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(buttons[1]->text(), QStringLiteral("Try again"));
    // Retry is checked without a settle because it fires within the click, with no exit animation
    // before it.
    buttons[1]->click();
    EXPECT_EQ(log.retried, 1);
    EXPECT_FALSE(view()->isDismissing());
    EXPECT_TRUE(controller->isShown());
}

TEST_F(OverlayKeys, BackRestoresTheKeptResult) {
    OverlayViewModel* model = show();
    model->setImproveStage(ready());
    settle();
    // The kept pair carries true where the stage shown before had false. The check after Back
    // expects true, which proves that the stage is rebuilt from this pair and not from the one
    // last seen.
    model->setLastReady(OverlayViewModel::ReadyPair{sampleResult(), true});
    model->setImproveInstruction(QString());
    model->setImproveStage(Stage::refining());
    settle();
    ASSERT_NE(view()->refineField(), nullptr);
    auto* improve = view()->actionButton(QStringLiteral("Improve"));
    EXPECT_FALSE(improve->isEnabled());
    view()->refineField()->setPlainText(QStringLiteral("x"));
    // The request "x" is enough to enable Improve, which was disabled while the request was empty.
    // Back must then discard that text along with the refining stage.
    EXPECT_TRUE(view()->actionButton(QStringLiteral("Improve"))->isEnabled());
    view()->actionButton(QStringLiteral("Back"))->click();
    settle();
    EXPECT_EQ(model->improveStage(), Stage::ready(sampleResult(), true));
    EXPECT_TRUE(model->improveInstruction().isEmpty());
    EXPECT_EQ(model->editedImprovedPrompt(), sampleResult().improvedPrompt);

    // Without a kept result Back only clears the request.
    OverlayViewModel* other = show();
    // This model is new and gets no kept result, so Back has nothing to return to: the stage stays
    // refining, the typed request is emptied and the field gives up the keyboard.
    other->setImproveStage(Stage::refining());
    other->setImproveInstruction(QStringLiteral("typed"));
    settle();
    view()->actionButton(QStringLiteral("Back"))->click();
    EXPECT_TRUE(other->improveStage().is(Stage::Case::refining));
    EXPECT_TRUE(other->improveInstruction().isEmpty());
    EXPECT_FALSE(view()->isImproveInstructionFocused());
}
