#include <gtest/gtest.h>

#include <vector>

#include "QtTestSupport.h"
#include "core/Scheduler.h"

using namespace corvane;

namespace {

QCoro::Task<> sleeper(double seconds, CancelToken token, std::vector<QString>* log, QString name) {
    co_await Scheduler::current().sleep(seconds, token);
    log->push_back(name);
}

}  // namespace

TEST(SchedulerTest, ManualTimersFireInOrderAndOnlyWhenDue) {
    ManualScheduler s;
    std::vector<int> fired;
    s.schedule(2.0, nullptr, [&] { fired.push_back(2); });
    s.schedule(0.5, nullptr, [&] { fired.push_back(1); });
    const auto cancelled = s.schedule(1.0, nullptr, [&] { fired.push_back(99); });
    s.cancel(cancelled);
    s.advance(1.9);
    EXPECT_EQ(fired, (std::vector<int>{1}));
    s.advance(0.1);
    EXPECT_EQ(fired, (std::vector<int>{1, 2}));
    EXPECT_DOUBLE_EQ(s.now(), 1002.0);
}

TEST(SchedulerTest, TimerWithDeadContextDoesNotFire) {
    ManualScheduler s;
    bool fired = false;
    auto* ctx = new QObject;
    s.schedule(1.0, ctx, [&] { fired = true; });
    delete ctx;
    s.advance(2.0);
    EXPECT_FALSE(fired);
}

TEST(SchedulerTest, SleepResumesOnTheDrivenClockAndCancelEndsItEarly) {
    ScopedManualScheduler guard;
    std::vector<QString> log;
    CancelToken token;
    auto a = sleeper(5.0, {}, &log, QStringLiteral("a"));
    auto b = sleeper(10.0, token, &log, QStringLiteral("b"));
    guard.scheduler.advance(4.9);
    EXPECT_TRUE(log.empty());
    guard.scheduler.advance(0.1);
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("a")}));
    token.cancel();
    ASSERT_TRUE(test::waitUntil([&] { return log.size() == 2; }));
    EXPECT_EQ(log.back(), QStringLiteral("b"));
}

TEST(SchedulerTest, StartTaskNeverRunsInline) {
    bool ran = false;
    startTask([&]() -> QCoro::Task<> {
        ran = true;
        co_return;
    });
    EXPECT_FALSE(ran);
    ASSERT_TRUE(test::waitUntil([&] { return ran; }));
}

TEST(SchedulerTest, StartTaskSkipsWorkOfAnOwnerThatIsGone) {
    bool ran = false;
    auto* owner = new QObject;
    startTask(owner, [&]() -> QCoro::Task<> {
        ran = true;
        co_return;
    });
    delete owner;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}
