#include "core/Scheduler.h"

#include <QDateTime>
#include <QTimer>

#include <ctime>

namespace corvane {
namespace {

class SystemScheduler final : public Scheduler {
public:
    double now() const override {
        timespec ts{};
        clock_gettime(CLOCK_BOOTTIME, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
    }
    double wallTime() const override { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

    TimerId schedule(double seconds, QObject* context, std::function<void()> fn) override {
        const TimerId id = nextId_++;
        auto* timer = new QTimer(context ? context : QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, fn = std::move(fn)] {
            timers_.erase(id);
            timer->deleteLater();
            fn();
        });
        QObject::connect(timer, &QObject::destroyed, [this, id] { timers_.erase(id); });
        timers_[id] = timer;
        timer->start(std::max(0, int(seconds * 1000.0 + 0.5)));
        return id;
    }

    void cancel(TimerId id) override {
        auto it = timers_.find(id);
        if (it == timers_.end()) return;
        QPointer<QTimer> t = it->second;
        timers_.erase(it);
        if (t) {
            t->stop();
            t->deleteLater();
        }
    }

private:
    TimerId nextId_ = 1;
    std::map<TimerId, QPointer<QTimer>> timers_;
};

SystemScheduler& systemScheduler() {
    static auto* s = new SystemScheduler;
    return *s;
}

Scheduler* installed = nullptr;

// Awaitable that resumes the coroutine from a scheduler timer. The timer holds
// the right to resume it; when the timer goes without firing (its scheduler
// ended), the sleeping coroutine is unwound. A cancel only brings the wake-up
// forward while the timer still waits.
struct SleepAwaiter {
    Scheduler& scheduler;
    double seconds;
    CancelToken token;
    std::size_t cancelId = 0;
    bool abandoned = false;

    bool await_ready() const noexcept { return seconds <= 0 || token.isCancelled(); }
    void await_suspend(std::coroutine_handle<> h) {
        const detail::Resumption resumption(h, &abandoned);
        auto* sched = &scheduler;
        const auto timer = scheduler.schedule(seconds, nullptr, [resumption] { resumption.resume(); });
        cancelId = token.onCancel([sched, timer, weak = resumption.weak()] {
            const auto r = weak.lock();
            if (!r) return;
            sched->cancel(timer);
            // Resume from the event loop, not from inside cancel().
            r.resumeLater();
        });
    }
    void await_resume() const {
        token.removeCallback(cancelId);
        if (abandoned) throw detail::Abandoned{};
    }
};
}  // namespace

Scheduler& Scheduler::current() { return installed ? *installed : systemScheduler(); }

void Scheduler::install(Scheduler* scheduler) { installed = scheduler; }

QCoro::Task<> Scheduler::sleep(double seconds, CancelToken token) {
    // Built as a local: g++ 12 destroys a braced temporary inside co_await
    // twice, which released the token's shared state early.
    SleepAwaiter awaiter{*this, seconds, token};
    co_await awaiter;
}

ManualScheduler::ManualScheduler(double start, double wallStart) : now_(start), wall_(wallStart) {}

// What still waits on a timer is unwound here; it may cancel timers of its own
// while it does, so the map is emptied first.
ManualScheduler::~ManualScheduler() {
    auto timers = std::move(timers_);
    timers_.clear();
}

Scheduler::TimerId ManualScheduler::schedule(double seconds, QObject* context, std::function<void()> fn) {
    const TimerId id = nextId_++;
    timers_[id] = Timer{now_ + std::max(0.0, seconds), context, context != nullptr, std::move(fn)};
    return id;
}

void ManualScheduler::cancel(TimerId id) {
    // Out of the map before it is destroyed: a coroutine unwound by that may
    // cancel other timers.
    auto timer = timers_.extract(id);
}

void ManualScheduler::advance(double seconds) {
    const double target = now_ + seconds;
    for (;;) {
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->second.due <= target && (next == timers_.end() || it->second.due < next->second.due)) next = it;
        if (next == timers_.end()) break;
        Timer t = std::move(next->second);
        timers_.erase(next);
        wall_ += t.due - now_;
        now_ = std::max(now_, t.due);
        if (t.hasContext && !t.context) continue;
        t.fn();
    }
    wall_ += target - now_;
    now_ = target;
}

}  // namespace corvane
