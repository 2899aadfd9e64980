/*
 * Checks the state behind the first-run window, with no widgets: the order of steps, the repeated
 * check for access rights and the practice run. Time comes from a manual clock and trust from a
 * switch that counts how often it is asked. The first access check is queued on the event loop and
 * later ones wait on the clock, so the tests start the check, call settle() and then advance the
 * clock. Leaving out settle() would shift the counts.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "OnboardingTestSupport.h"
#include "core/Scheduler.h"
#include "onboarding/OnboardingViewModel.h"

using namespace corvane;
using Step = OnboardingViewModel::Step;
using Practice = OnboardingViewModel::Practice;

namespace {

class OnboardingViewModelTest : public ::testing::Test {
protected:
    // Models are locals of the tests, so they are destroyed before this clock and can still cancel
    // what they scheduled on it.
    ScopedManualScheduler clock;
    test::SwitchableTrust trust;
};

}  // namespace

TEST(OnboardingStepTest, RawValuesNextStepsAndRailTitles) {
    // Valid raw values run from 0 to 4; the values just outside give an empty optional, which is
    // why the loop below can dereference its results.
    EXPECT_FALSE(OnboardingViewModel::stepFromRaw(-1));
    EXPECT_FALSE(OnboardingViewModel::stepFromRaw(5));
    EXPECT_EQ(OnboardingViewModel::stepFromRaw(3), Step::practice);
    EXPECT_EQ(OnboardingViewModel::nextStep(Step::welcome), Step::accessibility);
    EXPECT_EQ(OnboardingViewModel::nextStep(Step::practice), Step::done);
    EXPECT_FALSE(OnboardingViewModel::nextStep(Step::done));
    QStringList titles;
    for (int i = 0; i < OnboardingViewModel::stepCount; ++i)
        titles << OnboardingViewModel::railTitle(*OnboardingViewModel::stepFromRaw(i));
    EXPECT_EQ(titles, (QStringList{"Welcome", "Access", "Sign in", "Practice", "Done"}));
}

TEST_F(OnboardingViewModelTest, TrustFoundAtTheFirstCheckMovesOnWithoutWaiting) {
    *trust.trusted = true;
    OnboardingViewModel model(trust.check());
    // The constructor has already asked for trust once, before any polling.
    EXPECT_TRUE(model.isAxGranted());
    model.setStep(Step::accessibility);
    model.startAccessibilityPolling();
    // The prompt is made inside the start call, before the event loop has run; the move to the
    // next step comes with the queued check.
    EXPECT_EQ(*trust.prompts, 1);
    test::settle();
    EXPECT_EQ(model.step(), Step::signIn);
    EXPECT_FALSE(model.isPolling());
    EXPECT_EQ(clock.scheduler.pendingCount(), 0);
}

TEST_F(OnboardingViewModelTest, UntrustedKeepsCheckingEverySecondAndOnlyTheAccessStepMoves) {
    OnboardingViewModel model(trust.check());
    model.setStep(Step::accessibility);
    model.startAccessibilityPolling();
    test::settle();
    // Holds the constructor's check and the first queued one, so the test compares differences and
    // not totals.
    const int first = *trust.checks;
    clock.scheduler.advance(3.0);
    EXPECT_EQ(*trust.checks, first + 3);
    EXPECT_EQ(model.step(), Step::accessibility);
    EXPECT_FALSE(model.isAxGranted());

    // Granted while the user went back to the welcome step: the flag follows,
    // the step stays, the check ends.
    model.setStep(Step::welcome);
    *trust.trusted = true;
    // One more second brings the check that sees the grant. It sets the flag and ends the polling,
    // but it moves on from the access step alone.
    clock.scheduler.advance(1.0);
    EXPECT_TRUE(model.isAxGranted());
    EXPECT_EQ(model.step(), Step::welcome);
    EXPECT_FALSE(model.isPolling());
    const int afterGrant = *trust.checks;
    clock.scheduler.advance(5.0);
    EXPECT_EQ(*trust.checks, afterGrant);
}

TEST_F(OnboardingViewModelTest, TrustWithdrawnAfterCreationIsSeenAtTheFirstCheck) {
    *trust.trusted = true;
    OnboardingViewModel model(trust.check());
    *trust.trusted = false;
    // Attached after construction, so the one signal it counts is the change from true to false at
    // the first check.
    QSignalSpy granted(&model, &OnboardingViewModel::axGrantedChanged);
    model.setStep(Step::accessibility);
    model.startAccessibilityPolling();
    test::settle();
    EXPECT_FALSE(model.isAxGranted());
    EXPECT_EQ(granted.count(), 1);
    EXPECT_TRUE(model.isPolling());
    clock.scheduler.advance(2.0);
    EXPECT_EQ(granted.count(), 1);  // equal values notify nobody
}

TEST_F(OnboardingViewModelTest, ARestartReplacesTheRunningCheck) {
    OnboardingViewModel model(trust.check());
    model.startAccessibilityPolling();
    test::settle();
    model.startAccessibilityPolling();
    test::settle();
    const int before = *trust.checks;
    // Four seconds give four checks; if the first loop were still running beside the second there
    // would be eight.
    clock.scheduler.advance(4.0);
    EXPECT_EQ(*trust.checks, before + 4);  // one check per second, not two
}

TEST_F(OnboardingViewModelTest, TheCheckEndsWithTheModelOrWhenCancelled) {
    {
        OnboardingViewModel model(trust.check());
        model.startAccessibilityPolling();
        test::settle();
    }
    // Lets a check that was already queued run out before the baseline is taken; one that outlived
    // its model would show up in the count below.
    test::settle();
    const int afterModel = *trust.checks;
    clock.scheduler.advance(3.0);
    test::settle();
    EXPECT_EQ(*trust.checks, afterModel);

    OnboardingViewModel model(trust.check());
    model.startAccessibilityPolling();
    test::settle();
    model.cancelAccessibilityPolling();
    test::settle();
    const int afterCancel = *trust.checks;
    clock.scheduler.advance(3.0);
    EXPECT_EQ(*trust.checks, afterCancel);
    EXPECT_FALSE(model.isPolling());
}

TEST_F(OnboardingViewModelTest, PracticeRunsOnceAndImprovesAfterItsDelay) {
    OnboardingViewModel model(trust.check());
    QSignalSpy changes(&model, &OnboardingViewModel::practiceChanged);
    model.runPractice();
    EXPECT_EQ(model.practice(), Practice::improving);
    model.runPractice();  // while improving: nothing
    // Brackets the delay: at 1.6 seconds the run is still going, and at 1.65 in total it has
    // finished.
    clock.scheduler.advance(1.6);
    EXPECT_EQ(model.practice(), Practice::improving);
    clock.scheduler.advance(0.05);
    EXPECT_EQ(model.practice(), Practice::improved);
    model.runPractice();  // once improved: nothing, and nothing scheduled
    EXPECT_EQ(clock.scheduler.pendingCount(), 0);
    EXPECT_EQ(model.practice(), Practice::improved);
    // One signal for idle to improving and one for improving to improved; the two ignored calls
    // add none.
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(OnboardingViewModelTest, SkipPracticeLeavesOnlyThePracticeStep) {
    OnboardingViewModel model(trust.check());
    for (int raw = 0; raw < OnboardingViewModel::stepCount; ++raw) {
        const Step step = *OnboardingViewModel::stepFromRaw(raw);
        model.setStep(step);
        // Called on each of the steps in turn: from practice it leads to done, and elsewhere it
        // must leave the step alone.
        model.skipPractice();
        EXPECT_EQ(model.step(), step == Step::practice ? Step::done : step) << raw;
    }
}
