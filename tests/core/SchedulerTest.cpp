/*
 * Checks timers and sleeping coroutines on a clock the test advances by hand, and tasks started on
 * the event loop. Timers and sleeps come due inside advance(), while cancelled sleeps and started
 * tasks go on through Qt's events, so those tests pump the loop before looking. The last test runs
 * one body over a table of set-ups: let a task suspend on a wait, remove what would have ended it,
 * and count destructors to see the frames unwound.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "FixtureService.h"
#include "QtTestSupport.h"
#include "account/SharedResult.h"
#include "core/HttpSession.h"
#include "core/Scheduler.h"

using namespace corvane;

namespace {

// Token and name are taken by value because the coroutine frame outlives the call; log stays a
// pointer, so the vector must outlive the task.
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
    // At 1.9 the timer for 0.5 is due and the one for 2.0 is not; the next 0.1 reaches it exactly,
    // and a timer due at the present moment fires. The manual clock starts at 1000, hence 1002 at
    // the end.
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
    // The context dies before the timer is due; advancing to 2.0 then passes the due time without
    // a call.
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
    // b would sleep until 10.0 and the clock stands at 5.0, so the cancel is what ends it. Its
    // resume is queued, hence the wait on the event loop.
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

// A task whose awaited event can no longer come is unwound: every local of
// every frame in its chain is destroyed exactly once, and nothing resumes it
// afterwards (under the address sanitizer a late resume is a use after free).
namespace {

// Adds one per destroyed object, copies included, so it is kept as a frame's local or behind a
// shared_ptr, where extra copies cannot inflate the count.
struct Counted {
    int* count;
    ~Counted() { ++*count; }
};

// One way a suspended task is orphaned.
struct Orphaning {
    const char* name;
    // Sets up what the task will wait for; returns the wait.
    std::function<QCoro::Task<>()> (*prepare)(std::shared_ptr<void>& keep);
    // Makes the awaited event impossible.
    void (*orphan)(std::shared_ptr<void>& keep);
};

// The owner cancels its work as it goes; the resume that cancel queues never
// runs because the app ends first.
struct SleepingOwner {
    // Members are destroyed in reverse order: if the owner is still there it goes first, and its
    // destroyed signal cancels the token while the scheduler exists.
    ScopedManualScheduler scheduler;
    CancelToken token;
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    SleepingOwner() {
        QObject::connect(owner.get(), &QObject::destroyed, [token = token] { token.cancel(); });
    }
};

// The optional lets the scheduler end while this holder, still owned by keep, lives on.
struct EndingScheduler {
    std::optional<ScopedManualScheduler> scheduler{std::in_place};
};

struct DroppedResult {
    std::optional<SharedResult<int>> producer{std::in_place};
};

struct DroppedReply {
    // Declared before the session, so the server outlives it. The 60-second delay keeps the reply
    // pending until the session is dropped.
    test::FixtureService fixture;
    std::unique_ptr<HttpSession> session = std::make_unique<HttpSession>();
    DroppedReply() {
        auto stalled = test::FixtureService::json(200, std::string("{}"));
        stalled.delaySeconds = 60;
        fixture.script("GET", "/stalled", stalled);
    }
};

QCoro::Task<> sleepOn(double seconds, CancelToken token) { co_await Scheduler::current().sleep(seconds, token); }

QCoro::Task<> awaitResult(const SharedResult<int>* producer) { co_await producer->wait(); }

QCoro::Task<> sendTo(HttpSession* session, QString url) {
    HttpRequest request;
    request.url = QUrl(url);
    request.timeoutSeconds = 60;
    co_await session->send(std::move(request));
}

// Awaits `wait` one coroutine down, so that a frame between the task's root
// and the wait must be unwound too.
QCoro::Task<> waitBetween(std::function<QCoro::Task<>()> wait, int* destroyed, bool* resumed) {
    // Counts the end of this frame, whether it returns or is destroyed while suspended at the
    // co_await.
    Counted local{destroyed};
    co_await wait();
    *resumed = true;
}

const Orphaning orphanings[] = {
    {"owner destroyed while sleeping",
     [](std::shared_ptr<void>& keep) -> std::function<QCoro::Task<>()> {
         auto s = std::make_shared<SleepingOwner>();
         keep = s;
         return [token = s->token] { return sleepOn(60, token); };
     },
     [](std::shared_ptr<void>& keep) {
         static_cast<SleepingOwner*>(keep.get())->owner.reset();
         // Discards the resume queued by the cancel, a MetaCall event on the application object,
         // so no later turn of the loop delivers it.
         QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
     }},
    {"scheduler ended while sleeping",
     [](std::shared_ptr<void>& keep) -> std::function<QCoro::Task<>()> {
         keep = std::make_shared<EndingScheduler>();
         return [] { return sleepOn(60, {}); };
     },
     [](std::shared_ptr<void>& keep) { static_cast<EndingScheduler*>(keep.get())->scheduler.reset(); }},
    {"shared result dropped",
     [](std::shared_ptr<void>& keep) -> std::function<QCoro::Task<>()> {
         auto s = std::make_shared<DroppedResult>();
         keep = s;
         return [s] { return awaitResult(&*s->producer); };
     },
     [](std::shared_ptr<void>& keep) { static_cast<DroppedResult*>(keep.get())->producer.reset(); }},
    {"awaited reply dropped",
     [](std::shared_ptr<void>& keep) -> std::function<QCoro::Task<>()> {
         auto s = std::make_shared<DroppedReply>();
         keep = s;
         return [s] { return sendTo(s->session.get(), s->fixture.baseUrl() + QStringLiteral("/stalled")); };
     },
     [](std::shared_ptr<void>& keep) {
         auto* s = static_cast<DroppedReply*>(keep.get());
         // Dropping the session before the request has reached the server would test an unsent
         // request, not an awaited reply.
         ASSERT_TRUE(test::waitUntil([&] { return s->fixture.count("/stalled") == 1; }));
         s->session.reset();
     }},
};

}  // namespace

TEST(SchedulerTest, ATaskWhoseAwaitedEventCanNoLongerComeIsUnwoundOnce) {
    for (const auto& orphaning : orphanings) {
        SCOPED_TRACE(orphaning.name);
        std::shared_ptr<void> keep;
        auto wait = orphaning.prepare(keep);
        int destroyed = 0;
        bool started = false;
        bool resumed = false;
        // One shared Counted goes into the task's closure, so copying or moving that closure
        // cannot count twice.
        auto captured = std::make_shared<Counted>(&destroyed);
        startTask([captured = std::move(captured), wait, &destroyed, &started, &resumed]() -> QCoro::Task<> {
            started = true;
            co_await waitBetween(wait, &destroyed, &resumed);
            resumed = true;
        });
        wait = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return started; }));
        EXPECT_EQ(destroyed, 0);

        orphaning.orphan(keep);
        EXPECT_EQ(destroyed, 2) << "the waiting frame's local and the task's captures";
        // Whatever is left that could resume it: the event loop, the rest of
        // the set-up going away, a scheduler of today moving on.
        keep.reset();
        ScopedManualScheduler later;
        // Twice the 60 seconds slept for, so a leftover timer would be due.
        later.scheduler.advance(120);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(destroyed, 2);
        EXPECT_FALSE(resumed);
    }
}
