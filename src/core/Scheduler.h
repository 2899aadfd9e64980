#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <functional>
#include <map>
#include <memory>

#include "core/Task.h"

namespace corvane {

// The one place time-dependent behaviour asks for the time and for timers, so
// tests can drive it. Production uses QTimer and the monotonic clock
// (CLOCK_BOOTTIME, which keeps counting while the machine sleeps).
class Scheduler {
public:
    using TimerId = quint64;

    virtual ~Scheduler() = default;

    // The current scheduler: the system one unless a test installed another.
    static Scheduler& current();
    // Installs `scheduler` (nullptr restores the system one). Not owned.
    static void install(Scheduler* scheduler);

    // Seconds on a monotonic clock (arbitrary origin).
    virtual double now() const = 0;
    // Seconds since 1970-01-01 UTC.
    virtual double wallTime() const = 0;

    // Runs `fn` once after `seconds` on the GUI thread, unless cancelled or
    // `context` is destroyed first.
    virtual TimerId schedule(double seconds, QObject* context, std::function<void()> fn) = 0;
    virtual void cancel(TimerId id) = 0;

    // Suspends the calling coroutine for `seconds`. `token` cancels the wait early.
    QCoro::Task<> sleep(double seconds, CancelToken token = {});
};

// A scheduler whose time moves only when a test says so.
class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(double start = 1000.0, double wallStart = 1.8e9);
    ~ManualScheduler() override;

    double now() const override { return now_; }
    double wallTime() const override { return wall_; }
    TimerId schedule(double seconds, QObject* context, std::function<void()> fn) override;
    void cancel(TimerId id) override;

    // Moves time forward, firing due timers in order (each at its own time).
    void advance(double seconds);
    void setWallTime(double seconds) { wall_ = seconds; }
    int pendingCount() const { return static_cast<int>(timers_.size()); }

private:
    struct Timer {
        double due;
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> fn;
    };
    double now_;
    double wall_;
    TimerId nextId_ = 1;
    std::map<TimerId, Timer> timers_;
};

// Installs a ManualScheduler for the lifetime of the guard.
class ScopedManualScheduler {
public:
    ScopedManualScheduler() { Scheduler::install(&scheduler); }
    ~ScopedManualScheduler() { Scheduler::install(nullptr); }
    ManualScheduler scheduler;
};

}  // namespace corvane
