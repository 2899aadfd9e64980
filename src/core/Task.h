#pragma once

#include <QCoroTask>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <coroutine>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace corvane {

// Cooperative cancellation for coroutines. Copies share one state; the owner
// calls cancel(), the work checks isCancelled() after every co_await.
// Cancellation callbacks run on the thread that cancels (the GUI thread).
class CancelToken {
public:
    CancelToken() : state_(std::make_shared<State>()) {}

    void cancel() const {
        if (state_->cancelled) return;
        state_->cancelled = true;
        auto callbacks = std::move(state_->callbacks);
        state_->callbacks.clear();
        for (auto& cb : callbacks)
            if (cb) cb();
    }
    bool isCancelled() const { return state_->cancelled; }

    // Runs `callback` on cancellation (at once when already cancelled).
    // Returns an id for removeCallback.
    std::size_t onCancel(std::function<void()> callback) const {
        if (state_->cancelled) {
            callback();
            return 0;
        }
        state_->callbacks.push_back(std::move(callback));
        return state_->callbacks.size();
    }
    void removeCallback(std::size_t id) const {
        if (id > 0 && id <= state_->callbacks.size()) state_->callbacks[id - 1] = nullptr;
    }

    friend bool operator==(const CancelToken& a, const CancelToken& b) { return a.state_ == b.state_; }

private:
    struct State {
        bool cancelled = false;
        std::vector<std::function<void()>> callbacks;
    };
    std::shared_ptr<State> state_;
};

namespace detail {

// Thrown into a suspended coroutine whose awaited event can no longer come, so
// that it and every coroutine awaiting it unwind: each local is destroyed once
// and each frame freed, instead of staying suspended for ever. runHeld stops
// it; it never leaves a coroutine chain.
struct Abandoned {};

// The right to resume one suspended coroutine, shared by whatever may deliver
// its event (a timer, a queued call, a producer's list of waiters). The first
// resume() resumes it; when the last copy goes without one, the coroutine is
// resumed with `abandoned` set, and its awaiter throws Abandoned.
class Resumption {
    struct State {
        std::coroutine_handle<> handle;
        bool* abandoned = nullptr;
        bool used = false;
        ~State() {
            if (used || !handle) return;
            used = true;
            *abandoned = true;
            handle.resume();
        }
    };

public:
    // A copy that does not keep the coroutine waiting: for one who may resume
    // it early (a cancel callback) but is not the one delivering the event.
    class Weak {
    public:
        Weak() = default;
        // A strong copy while it is still waiting, else an empty one.
        Resumption lock() const {
            Resumption r;
            r.state_ = state_.lock();
            if (r.state_ && r.state_->used) r.state_.reset();
            return r;
        }

    private:
        friend class Resumption;
        std::weak_ptr<State> state_;
    };

    Resumption() = default;
    // `abandoned` lives in the awaiter, in the suspended coroutine's frame.
    Resumption(std::coroutine_handle<> handle, bool* abandoned) : state_(std::make_shared<State>()) {
        state_->handle = handle;
        state_->abandoned = abandoned;
    }

    explicit operator bool() const { return state_ != nullptr; }
    Weak weak() const {
        Weak w;
        w.state_ = state_;
        return w;
    }
    void resume() const {
        if (!state_ || state_->used) return;
        state_->used = true;
        state_->handle.resume();
    }
    // Resumes from the event loop, not from inside the caller.
    void resumeLater() const {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [r = *this] { r.resume(); }, Qt::QueuedConnection);
    }

private:
    std::shared_ptr<State> state_;
};

// The callable is a parameter, so it lives in this coroutine's frame for as
// long as the coroutine it starts (lambda captures stay valid).
template <typename Make>
QCoro::Task<> runHeld(QPointer<QObject> guard, bool guarded, Make make) {
    if (guarded && !guard) co_return;
    try {
        co_await make();
    } catch (const Abandoned&) {
        // What it waited for is gone; its frames are unwound and freed.
    }
}

}  // namespace detail

// Awaits `signal` of `sender`. When the sender is destroyed first (or is gone
// already), the waiting coroutine is unwound instead of waiting for ever.
template <typename Sender, typename Signal>
auto untilSignal(Sender* sender, Signal signal) {
    struct Awaiter {
        QPointer<Sender> sender;
        Signal signal;
        bool abandoned = false;
        bool await_ready() noexcept {
            abandoned = !sender;
            return abandoned;
        }
        void await_suspend(std::coroutine_handle<> handle) {
            const detail::Resumption resumption(handle, &abandoned);
            QObject::connect(sender.data(), signal, sender.data(), [resumption] { resumption.resume(); },
                             Qt::SingleShotConnection);
        }
        void await_resume() const {
            if (abandoned) throw detail::Abandoned{};
        }
    };
    return Awaiter{QPointer<Sender>(sender), signal};
}

// Starts a coroutine on the GUI thread's event loop. The work is enqueued,
// never run inline; the task frees itself when it finishes. `make` is a
// callable returning QCoro::Task<>; its captures stay alive until then.
template <typename Make>
void startTask(Make&& make) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [m = std::forward<Make>(make)]() mutable { detail::runHeld(nullptr, false, std::move(m)); },
        Qt::QueuedConnection);
}

// Same, but the work is skipped when `owner` is gone by the time it would start.
// The work itself should hold the owner in a QPointer and check it after each
// co_await.
template <typename Make>
void startTask(QObject* owner, Make&& make) {
    QPointer<QObject> guard(owner);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, m = std::forward<Make>(make)]() mutable { detail::runHeld(guard, true, std::move(m)); },
        Qt::QueuedConnection);
}

// Like startTask, but the work runs at once, up to its first wait: for a
// caller that is in the middle of nothing the work could disturb.
template <typename Make>
void startTaskNow(Make&& make) {
    detail::runHeld(nullptr, false, std::forward<Make>(make));
}

}  // namespace corvane
