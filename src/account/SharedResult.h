#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/Task.h"

namespace corvane {

// One outcome that any number of coroutines can wait for. The producer calls
// set() once; waiters suspended before that resume from the event loop, later
// waiters get the value at once. Copies share the same outcome; when the last
// copy goes without a value, the coroutines still waiting are unwound.
template <typename T>
class SharedResult {
public:
    SharedResult() : state_(std::make_shared<State>()) {}

    bool isSet() const { return state_->value.has_value(); }

    void set(T value) {
        if (state_->value) return;
        state_->value = std::move(value);
        auto waiters = std::exchange(state_->waiters, {});
        for (auto& waiter : waiters)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [state = state_, waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }

    auto wait() const {
        // A waiter holds the outcome only weakly while it is suspended, so that
        // waiting alone does not keep an abandoned outcome alive. A co_await
        // of an awaiter that is a named local suspends a copy of it, which
        // would leave the local holding the outcome: the awaiter moves only
        // (co_await std::move(waiting)).
        struct Awaiter {
            std::shared_ptr<State> state;
            std::weak_ptr<State> waiting;
            bool abandoned = false;

            explicit Awaiter(std::shared_ptr<State> outcome) : state(std::move(outcome)) {}
            Awaiter(const Awaiter&) = delete;
            Awaiter& operator=(const Awaiter&) = delete;
            Awaiter(Awaiter&& other) noexcept
                : state(std::exchange(other.state, nullptr)), waiting(std::move(other.waiting)), abandoned(other.abandoned) {}
            bool await_ready() const noexcept { return state->value.has_value(); }
            bool await_suspend(std::coroutine_handle<> handle) {
                // Nobody is left to set it: unwound at once.
                if (state.use_count() == 1) {
                    abandoned = true;
                    return false;
                }
                state->waiters.emplace_back(handle, &abandoned);
                waiting = std::exchange(state, nullptr);
                return true;
            }
            T await_resume() const {
                if (abandoned) throw detail::Abandoned{};
                // While it resumes, the queued call holds the outcome.
                return *(state ? state : waiting.lock())->value;
            }
        };
        return Awaiter(state_);
    }

private:
    struct State {
        std::optional<T> value;
        std::vector<detail::Resumption> waiters;
    };
    std::shared_ptr<State> state_;
};

}  // namespace corvane
