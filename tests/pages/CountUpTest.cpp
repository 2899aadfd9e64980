/*
 * Checks the animated number at two levels. The static rounding and text functions are called
 * directly with edge values, while the widget itself is shown and then driven by a scheduler that
 * moves only when a test advances it. Each time step is therefore exact and no test waits in real
 * time. Assertions read the value between steps, and the pending count shows whether a finished or
 * needless animation left a timer behind.
 */
#include <QLocale>

#include <gtest/gtest.h>

#include <limits>

#include "PagesTestSupport.h"
#include "core/Scheduler.h"
#include "pages/CVCountUp.h"

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

// The variable only gives the call a place to run before main, so the environment is registered
// before GoogleTest starts. GoogleTest owns the object, so nothing here deletes it.
const auto* zoneEnvironment = ::testing::AddGlobalTestEnvironment(new test::FixedZoneAndLocale);

TEST(CountUpText, RoundsHalvesAwayFromZeroAndGroupsThousands) {
    // 0.49999999999999994 is the largest double below one half: adding 0.5 and flooring would give
    // 1, not 0. 1e19 lies beyond the qint64 range, where a plain cast is undefined, so the result
    // must clamp, and NaN must give 0.
    const struct {
        double value;
        qint64 rounded;
    } cases[] = {
        {2.5, 3},
        {-2.5, -3},
        {2.4999, 2},
        {0.49999999999999994, 0},
        {-0.4, 0},
        {41.6, 42},
        {1e19, std::numeric_limits<qint64>::max()},
        {-1e19, std::numeric_limits<qint64>::min()},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CVCountUp::rounded(c.value), c.rounded) << c.value;

    EXPECT_EQ(CVCountUp::textFor(1234567, {}, {}), u"1,234,567"_s);
    EXPECT_EQ(CVCountUp::textFor(42, u"$"_s, u"k"_s), u"$42k"_s);
    EXPECT_EQ(CVCountUp::textFor(-1234.5, {}, u" left"_s), u"-1,235 left"_s);
}

class CountUpTest : public ::testing::Test {
protected:
    // The switch is global and one test below turns it off, so every test starts by turning it on
    // again.
    void SetUp() override { theme::setAnimationsEnabled(true); }
    ScopedManualScheduler clock;
};

TEST_F(CountUpTest, CountsUpWhenShownEasingOutAndLandsOnTheTarget) {
    CVCountUp count(42, {}, {}, 0.9, 0);
    EXPECT_EQ(count.text(), u"0"_s);
    count.show();
    clock.scheduler.advance(0.3);
    // A third of the time covers more than a third of the way.
    EXPECT_GT(count.value(), 14);
    EXPECT_LT(count.value(), 42);
    clock.scheduler.advance(0.3);
    EXPECT_LT(count.value(), 42);
    // 0.3 + 0.3 + 0.35 = 0.95 s, just past the 0.9 s run.
    clock.scheduler.advance(0.35);
    EXPECT_EQ(count.value(), 42);
    EXPECT_EQ(count.text(), u"42"_s);
    EXPECT_FALSE(count.isAnimating());
    EXPECT_EQ(clock.scheduler.pendingCount(), 0);

    // Down to 40 from 42, never outside the two.
    count.setTarget(40);
    // Six steps reach 0.6 s, still inside the run, so an overshoot past either end would show
    // here.
    for (int i = 0; i < 6; ++i) {
        clock.scheduler.advance(0.1);
        EXPECT_GE(count.value(), 40);
        EXPECT_LE(count.value(), 42);
    }
    clock.scheduler.advance(0.5);
    EXPECT_EQ(count.text(), u"40"_s);
}

TEST_F(CountUpTest, ANewTargetMidwayGoesOnFromTheNumberOnScreen) {
    CVCountUp count(100, {}, {}, 0.9, 0);
    count.show();
    clock.scheduler.advance(0.3);
    const double before = count.value();
    count.setTarget(10);
    // No time has passed since the change, so any difference would be a visible jump.
    EXPECT_EQ(count.value(), before);
    clock.scheduler.advance(0.05);
    EXPECT_LT(count.value(), before);
    clock.scheduler.advance(1);
    EXPECT_EQ(count.text(), u"10"_s);
}

TEST_F(CountUpTest, NothingToCountStartsNoAnimation) {
    CVCountUp zero(0, {}, {}, 0.9, 0);
    zero.show();
    EXPECT_FALSE(zero.isAnimating());
    EXPECT_EQ(clock.scheduler.pendingCount(), 0);
    EXPECT_EQ(zero.text(), u"0"_s);
    zero.setTarget(0);
    EXPECT_EQ(clock.scheduler.pendingCount(), 0);

    // With animations off (reduced motion) a change lands at once.
    theme::setAnimationsEnabled(false);
    CVCountUp jump(1234567, u"+"_s, {}, 0.9, 0);
    jump.show();
    EXPECT_EQ(jump.text(), u"+1,234,567"_s);
}

TEST_F(CountUpTest, DigitsTakeEvenWidth) {
    CVCountUp ones(111, {}, {}, 0, 0);
    CVCountUp eights(888, {}, {}, 0, 0);
    // In many fonts a 1 is narrower than an 8. Equal hints mean the number does not shift its
    // neighbours as its digits change.
    ones.show();
    eights.show();
    EXPECT_EQ(ones.sizeHint().width(), eights.sizeHint().width());
}

}  // namespace
