#pragma once

#include <QCoroTask>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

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
// The callable is a parameter, so it lives in this coroutine's frame for as
// long as the coroutine it starts (lambda captures stay valid).
template <typename Make>
QCoro::Task<> runHeld(QPointer<QObject> guard, bool guarded, Make make) {
    if (guarded && !guard) co_return;
    co_await make();
}
}  // namespace detail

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
