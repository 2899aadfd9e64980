/*
 * Runs the complete first-run window with a fixture sign-in service, a trust switch and a manual
 * clock, and checks how the model's step drives the footer, the step content, the focus and the
 * borrowed shortcut. Tests change the model or press the window's own buttons and then read the
 * widgets. Some behaviour depends on being on screen, such as the access check and the shortcut
 * capture, so whether and when a test calls show() matters. Counters in the fixture record what
 * the window asks of its surroundings.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "OnboardingTestSupport.h"
#include "QtTestSupport.h"
#include "capture/HotkeyBinding.h"
#include "capture/MainHotkeyAccess.h"
#include "core/Scheduler.h"
#include "design/CVButton.h"
#include "design/CVLiftBadge.h"
#include "onboarding/FilledBox.h"
#include "design/CVText.h"
#include "design/FocusRing.h"
#include "onboarding/AccessibilityStepView.h"
#include "onboarding/LabelButton.h"
#include "onboarding/MagicLinkForm.h"
#include "onboarding/OnboardingFooter.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/PracticeStepView.h"
#include "onboarding/SignInStepView.h"

using namespace corvane;
using Step = OnboardingViewModel::Step;
using Practice = OnboardingViewModel::Practice;

namespace {

// Records the presses of Space that reach it (the modifier keys that the
// test presses around it are not counted).
class KeyProbe : public QWidget {
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Modifiers are ignored here, so near misses and plain Space count alike.
        if (event->key() == Qt::Key_Space) ++presses;
    }
};

class OnboardingViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hooks are global, so they are replaced by counters before a view exists; a view that
        // borrows the shortcut then changes nothing outside the test.
        MainHotkeyAccess::suspend = [this] { ++suspends; };
        MainHotkeyAccess::resume = [this] { ++resumes; };
    }
    void TearDown() override {
        // The lambdas hold a pointer to this fixture and must not outlive it. Views are locals of
        // the tests and are already gone by now, so their last resume has still been counted.
        MainHotkeyAccess::suspend = nullptr;
        MainHotkeyAccess::resume = nullptr;
    }

    // The view comes back sized but not shown. Tests that want polling, capture or real focus have
    // to show it themselves.
    std::unique_ptr<OnboardingView> makeView() {
        auto view = std::make_unique<OnboardingView>([this] { ++completions; },
                                                     OnboardingView::Environment{backend.auth.get(), trust.check(),
                                                                                 [this] { ++settingsOpened; }});
        view->resize(960, 700);
        return view;
    }
    void signIn() {
        // A separate form on the same client, so the view learns of the sign-in through the client
        // and not through a form of its own.
        MagicLinkForm form(*backend.auth);
        form.emailField()->setText(u"ada@example.com"_qs);
        form.sendCode(false);
        ASSERT_TRUE(test::waitUntil([&] { return form.stage() == MagicLinkForm::Stage::code; }));
        form.codeField()->setText(QString::fromLatin1(test::routes::validEmailCode));
        form.verifyCode();
        ASSERT_TRUE(test::waitUntil([&] { return backend.auth->isSignedIn(); }));
    }
    // Gives null when the current step shows another kind of content. Fetch it again after a
    // change of step, as the earlier pointer may belong to a widget that has been replaced.
    template <typename T>
    T* content(OnboardingView& view) {
        return qobject_cast<T*>(view.stepContent());
    }

    ScopedManualScheduler clock;
    test::SignInBackend backend;
    test::SwitchableTrust trust;
    int suspends = 0;
    int resumes = 0;
    int completions = 0;
    int settingsOpened = 0;
};

}  // namespace

TEST_F(OnboardingViewTest, FooterOffersEachStepsWayBackAndForward) {
    *trust.trusted = true;
    // The session has to exist before the view is on the sign-in step; one that arrives while the
    // step is open would move the view on.
    signIn();
    auto view = makeView();
    OnboardingFooter* footer = view->footer();
    struct Expect {
        Step step;
        bool back, timeHint, skip, complete;
        QString forward;
    };
    // An empty forward text means that the step has no forward button. Practice, for example,
    // offers back, skip and Continue, while done offers back and the completing button.
    const std::vector<Expect> table = {
        {Step::welcome, false, true, false, false, u"Get started"_qs},
        {Step::accessibility, true, false, false, false, u"Continue"_qs},
        {Step::signIn, true, false, false, false, u"Continue"_qs},
        {Step::practice, true, false, true, false, u"Continue"_qs},
        {Step::done, true, false, false, true, QString()},
    };
    for (const auto& e : table) {
        view->model().setStep(e.step);
        const int raw = static_cast<int>(e.step);
        // The view is never shown here, so visibility is asked relative to the footer; isVisible()
        // would be false for each row.
        EXPECT_EQ(footer->backButton()->isVisibleTo(footer), e.back) << raw;
        EXPECT_EQ(footer->timeHint()->isVisibleTo(footer), e.timeHint) << raw;
        EXPECT_EQ(footer->skipButton()->isVisibleTo(footer), e.skip) << raw;
        EXPECT_EQ(footer->completeButton()->isVisibleTo(footer), e.complete) << raw;
        EXPECT_EQ(footer->forwardButton()->isVisibleTo(footer), !e.forward.isEmpty()) << raw;
        if (!e.forward.isEmpty()) {
            EXPECT_EQ(footer->forwardTitle()->shownText(), e.forward) << raw;
            EXPECT_TRUE(footer->forwardButton()->isEnabled()) << raw;
        }
    }
}

TEST_F(OnboardingViewTest, BackAndForwardWalkTheStepsAndStopAtTheEnds) {
    auto view = makeView();
    // There is no step before welcome, so this has to change nothing.
    view->goBack();
    EXPECT_EQ(view->model().step(), Step::welcome);
    view->footer()->forwardButton()->click();
    EXPECT_EQ(view->model().step(), Step::accessibility);
    view->footer()->backButton()->click();
    EXPECT_EQ(view->model().step(), Step::welcome);
    view->model().setStep(Step::practice);
    view->footer()->skipButton()->click();
    EXPECT_EQ(view->model().step(), Step::done);
    view->goForward();
    EXPECT_EQ(view->model().step(), Step::done);
    view->footer()->completeButton()->click();
    // The view does not guard against a second click, so whoever supplies the completion callback
    // has to cope with being called again.
    view->footer()->completeButton()->click();
    EXPECT_EQ(completions, 2);  // once per click, signed in or not
    view->footer()->backButton()->click();
    EXPECT_EQ(view->model().step(), Step::practice);
}

TEST_F(OnboardingViewTest, ContinueWaitsForTrustOnAccessAndForASessionOnSignIn) {
    auto view = makeView();
    view->model().setStep(Step::accessibility);
    EXPECT_FALSE(view->canContinue());
    EXPECT_FALSE(view->footer()->forwardButton()->isEnabled());
    // Setting the flag on the model is enough; the footer must follow its signal with no further
    // call.
    view->model().setAxGranted(true);
    EXPECT_TRUE(view->footer()->forwardButton()->isEnabled());

    view->model().setStep(Step::signIn);
    EXPECT_FALSE(view->footer()->forwardButton()->isEnabled());
    auto* step = content<SignInStepView>(*view);
    ASSERT_TRUE(step);
    ASSERT_TRUE(step->form());
    view->show();
    // Uses a form outside the view, which shows that the step reacts to the client's session and
    // not to its own form.
    signIn();
    // Signed in on the sign-in step: on to the practice step at once.
    EXPECT_EQ(view->model().step(), Step::practice);
}

TEST_F(OnboardingViewTest, AnExistingSessionShowsWhoIsSignedInAndWaitsForContinue) {
    signIn();
    auto view = makeView();
    view->show();
    view->activateWindow();
    // A widget reports focus only in an active window, so the focus check below would fail without
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->model().setStep(Step::signIn);
    auto* step = content<SignInStepView>(*view);
    ASSERT_TRUE(step);
    EXPECT_FALSE(step->form());
    EXPECT_EQ(step->signedInLabel()->text(), u"Signed in as ada@example.com."_qs);
    // A session that was there beforehand does not move the step on, unlike one gained while the
    // step is open.
    EXPECT_EQ(view->model().step(), Step::signIn);
    EXPECT_TRUE(view->footer()->forwardButton()->isEnabled());
    // With nothing to type, the focus goes to Continue.
    EXPECT_TRUE(test::waitUntil([&] { return view->footer()->forwardButton()->hasFocus(); }));

    // A missing address and an empty one both fall back to "you", so the sentence is never left
    // with a gap.
    EXPECT_EQ(SignInStepView::signedInText(std::nullopt), u"Signed in as you."_qs);
    EXPECT_EQ(SignInStepView::signedInText(QString()), u"Signed in as you."_qs);

    // Signed out meanwhile: an empty form comes back.
    test::await(backend.auth->signOut());
    // The step's widget is the same as before; it has put a form back inside itself because the
    // client reported the sign-out.
    ASSERT_TRUE(step->form());
    EXPECT_EQ(step->form()->stage(), MagicLinkForm::Stage::email);
    EXPECT_FALSE(view->footer()->forwardButton()->isEnabled());
}

TEST_F(OnboardingViewTest, EachVisitToTheSignInStepStartsAFreshForm) {
    auto view = makeView();
    view->model().setStep(Step::signIn);
    content<SignInStepView>(*view)->form()->emailField()->setText(u"ada@example.com"_qs);
    view->goBack();
    // Moves on although access is not granted in this test: the waiting is done by the disabled
    // footer button, not by goForward().
    view->goForward();
    test::settle();
    // The content is looked up again, since the earlier form belonged to the previous visit.
    EXPECT_EQ(content<SignInStepView>(*view)->form()->email(), QString());
}

TEST_F(OnboardingViewTest, TheAccessStepChecksWhileShownAndMovesOnOnceTrusted) {
    auto view = makeView();
    view->model().setStep(Step::accessibility);
    // Stops whatever setStep() may have started, so that the polling seen next can come from
    // show() alone.
    view->model().cancelAccessibilityPolling();
    view->show();  // on screen on the access step: checking at once
    EXPECT_TRUE(view->model().isPolling());
    test::settle();
    clock.scheduler.advance(2.0);
    EXPECT_EQ(view->model().step(), Step::accessibility);
    view->hide();
    EXPECT_FALSE(view->model().isPolling());

    view->show();
    // Runs the queued first check while trust is still off, so the grant is found by the timed
    // check one second later.
    test::settle();
    *trust.trusted = true;
    clock.scheduler.advance(1.0);
    EXPECT_EQ(view->model().step(), Step::signIn);

    // Back from sign-in while trusted: the first check moves on again.
    view->goBack();
    // The step can still be read here because the first check is queued and not run inside
    // goBack(); settle() then lets it move on.
    EXPECT_EQ(view->model().step(), Step::accessibility);
    test::settle();
    EXPECT_EQ(view->model().step(), Step::signIn);
}

// Walked with the keyboard from "Get started", each step puts the focus, with
// its ring, on what the person does next there: on the access step before
// access is granted that is "Open Settings…", since Continue cannot be
// pressed yet.
TEST_F(OnboardingViewTest, EachStepReachedByKeysFocusesItsNextAction) {
    auto view = makeView();
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    struct Case {
        const char* name;
        std::function<void()> reach;
        std::function<QWidget*()> next;
    };
    // The order matters, as each case starts where the last one ended: the Return in the second
    // case goes to whatever has the focus, which must be "Get started" from the first.
    const Case cases[] = {
        {"welcome", [] {}, [&]() -> QWidget* { return view->footer()->forwardButton(); }},
        {"access, not granted", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); },
         [&]() -> QWidget* {
             // Looked up at each poll, not once, because the step's content changes when the step
             // does; null means that it is not there yet.
             auto* step = content<AccessibilityStepView>(*view);
             return step ? step->openSettingsButton() : nullptr;
         }},
        {"sign-in", [&] { view->model().setStep(Step::signIn); },
         [&]() -> QWidget* {
             auto* step = content<SignInStepView>(*view);
             return step && step->form() ? step->form()->emailField() : nullptr;
         }},
        {"done", [&] { view->model().setStep(Step::done); },
         [&]() -> QWidget* { return view->footer()->completeButton(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.reach();
        QWidget* next = nullptr;
        EXPECT_TRUE(test::waitUntil([&] {
            next = c.next();
            return next && next->hasFocus();
        })) << "the focus is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        // Line edits are left out, so the ring is asked for on buttons alone.
        if (next && !qobject_cast<QLineEdit*>(next)) EXPECT_TRUE(focusRing::shows(next)) << "no ring";
    }
    EXPECT_EQ(view->model().step(), Step::done);
}

TEST_F(OnboardingViewTest, OpenSettingsShowsTheHelpAndAsksTheDesktop) {
    auto view = makeView();
    view->model().setStep(Step::accessibility);
    auto* step = content<AccessibilityStepView>(*view);
    ASSERT_TRUE(step);
    EXPECT_FALSE(step->helpBlock()->isVisibleTo(step));
    EXPECT_FALSE(step->grantedRow()->isVisibleTo(step));
    // One click has two effects: it marks the settings as opened in the model, which reveals the
    // help, and it calls the environment's callback once.
    step->openSettingsButton()->click();
    EXPECT_TRUE(view->model().didOpenSettings());
    EXPECT_TRUE(step->helpBlock()->isVisibleTo(step));
    EXPECT_EQ(settingsOpened, 1);
    view->model().setAxGranted(true);
    EXPECT_TRUE(step->grantedRow()->isVisibleTo(step));
    EXPECT_FALSE(step->notGrantedBox()->isVisibleTo(step));
}

// Ctrl, Alt, Shift and Meta must equal the binding's set exactly, and other flags are masked out.
// With Ctrl+Alt+Space, an added Shift fails and so does a missing Ctrl, while the keypad flag
// makes no difference.
TEST_F(OnboardingViewTest, ShortcutMatchingIsExactOnTheFourModifiers) {
    const HotkeyBinding binding = HotkeyBinding::defaultBinding();  // Ctrl+Alt+Space
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool matches;
    };
    const std::vector<Case> cases = {
        {Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier, true},
        {Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier, true},  // other flags ignored
        {Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, false},
        {Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, false},
        {Qt::Key_Space, Qt::AltModifier, false},
        {Qt::Key_Space, Qt::NoModifier, false},
        {Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, false},
    };
    for (const auto& c : cases) {
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(OnboardingView::matchesBinding(press, binding), c.matches) << c.key << " " << int(c.modifiers);
    }
    // In a binding, command corresponds to Qt's Meta modifier and not to Control, so Meta+Shift+K
    // has to match.
    const HotkeyBinding superK{40, HotkeyBinding::command | HotkeyBinding::shift};
    QKeyEvent superShiftK(QEvent::KeyPress, Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_TRUE(OnboardingView::matchesBinding(superShiftK, superK));
}

TEST_F(OnboardingViewTest, ThePracticeStepBorrowsTheShortcutWhileOnScreen) {
    auto view = makeView();
    view->show();
    EXPECT_EQ(view->bindingKeyCaps(), (QStringList{"Ctrl", "Alt", "Space"}));
    view->model().setStep(Step::practice);
    // Capture needs both the practice step and a view on screen; either one ending gives the
    // shortcut back.
    EXPECT_TRUE(view->isCapturingPracticeKeys());
    EXPECT_EQ(suspends, 1);
    EXPECT_EQ(resumes, 0);

    // A window of its own, outside the view, which shows that the capture covers the whole
    // application. A press counted here was let through, and one missing from the count was
    // swallowed.
    KeyProbe probe;
    // Near misses pass through and start nothing: not the run, and not the
    // footer button that has the keyboard focus.
    for (QAbstractButton* focused : std::initializer_list<QAbstractButton*>{view->footer()->forwardButton(), view->footer()->backButton()}) {
        ASSERT_TRUE(focused->isVisible() && focused->isEnabled());
        // A focused button takes Space as a click. Without special care a near miss would press
        // Continue or Back and leave the step while the person is still trying the shortcut.
        focused->setFocus(Qt::TabFocusReason);
        QSignalSpy clicks(focused, &QAbstractButton::clicked);
        for (const auto mods : {Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, Qt::KeyboardModifiers(Qt::AltModifier),
                                Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::MetaModifier}) {
            QTest::keyClick(focused, Qt::Key_Space, mods);
            EXPECT_EQ(clicks.count(), 0) << int(mods);
        }
        EXPECT_EQ(view->model().step(), Step::practice);
    }
    QTest::keyClick(&probe, Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    QTest::keyClick(&probe, Qt::Key_Space, Qt::AltModifier);
    QTest::keyClick(&probe, Qt::Key_Space);
    EXPECT_EQ(probe.presses, 3);
    EXPECT_EQ(view->model().practice(), Practice::idle);

    // The shortcut starts the run and reaches no window; repeats pass through.
    QTest::keyClick(&probe, Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    // Still three: the matching press was consumed by the view and never got to the probe.
    EXPECT_EQ(probe.presses, 3);
    EXPECT_EQ(view->model().practice(), Practice::improving);
    auto* practice = content<PracticeStepView>(*view);
    ASSERT_TRUE(practice);
    EXPECT_FALSE(practice->idleArea()->isVisibleTo(practice));
    EXPECT_EQ(practice->panelTitle()->text(), u"Improving…"_qs);
    QTest::keyClick(&probe, Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    // While the run is going the same keys are no longer taken, so the count rises to four.
    EXPECT_EQ(probe.presses, 4);

    // Leaving gives the shortcut back; coming back borrows it again and the
    // finished run is still shown.
    view->footer()->forwardButton()->click();
    EXPECT_FALSE(view->isCapturingPracticeKeys());
    EXPECT_EQ(resumes, 1);
    // The run finishes although its step is not showing, because the model keeps the timer and the
    // state, not the step's widget.
    clock.scheduler.advance(OnboardingViewModel::practiceSeconds);
    EXPECT_EQ(view->model().practice(), Practice::improved);
    view->goBack();
    EXPECT_EQ(suspends, 2);
    // Coming back builds its display from the model, so the content is fetched again and has to
    // show the finished run straight away.
    practice = content<PracticeStepView>(*view);
    EXPECT_EQ(practice->panelTitle()->text(), u"Improved"_qs);
    EXPECT_TRUE(practice->liftBadge()->isVisibleTo(practice));
    EXPECT_TRUE(practice->improvedBody()->isVisibleTo(practice));
    QTest::keyClick(&probe, Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(probe.presses, 5);

    // Hidden or gone: the shortcut is registered again.
    view->hide();
    // Borrowing and returning stay in pairs: hiding makes the second return, showing again the
    // third borrowing, and destroying the visible view the third return. A missed return would
    // leave the main shortcut dead after the window has gone.
    EXPECT_EQ(resumes, 2);
    view->show();
    EXPECT_EQ(suspends, 3);
    view.reset();
    EXPECT_EQ(resumes, 3);
}

TEST_F(OnboardingViewTest, TheSharpenButtonStartsTheSameRun) {
    auto view = makeView();
    view->model().setStep(Step::practice);
    auto* practice = content<PracticeStepView>(*view);
    ASSERT_TRUE(practice);
    // Not being shown rules out the shortcut, so the run below can have been started by the button
    // alone.
    EXPECT_FALSE(view->isCapturingPracticeKeys());  // not on screen
    EXPECT_EQ(suspends, 0);
    practice->sharpenButton()->click();
    EXPECT_EQ(view->model().practice(), Practice::improving);
    EXPECT_FALSE(practice->sharpenButton()->isVisibleTo(practice));
    EXPECT_TRUE(practice->resultPanel()->isVisibleTo(practice));
}

TEST_F(OnboardingViewTest, TabReachesEveryControlOfEachStepAndReturnPressesTheFocusedOne) {
    // Signed out, so the sign-in step shows its form.
    auto view = makeView();
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    for (Step step : {Step::welcome, Step::accessibility, Step::signIn, Step::practice, Step::done}) {
        SCOPED_TRACE(static_cast<int>(step));
        view->model().setStep(step);
        // Lets the new step's layout and visibility settle before its controls are listed.
        QApplication::processEvents();
        const QList<QWidget*> controls = test::usableControls(view.get());
        // An empty list would let the loop below pass without checking anything.
        ASSERT_FALSE(controls.isEmpty());
        // Follows the Tab order once round from the first control; a control missing from the
        // round could not be reached without a mouse.
        const QList<QWidget*> round = test::tabRound(controls.constFirst());
        for (QWidget* control : controls)
            EXPECT_TRUE(round.contains(control)) << control->metaObject()->className() << " "
                                                 << control->accessibleName().toStdString();
    }
    view->model().setStep(Step::welcome);
    QApplication::processEvents();
    view->footer()->forwardButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view->footer()->forwardButton(), Qt::Key_Return);
    // Waited for and not read at once, so that a press which acts through the event loop counts as
    // well.
    EXPECT_TRUE(test::waitUntil([&] { return view->model().step() == Step::accessibility; }));
}
