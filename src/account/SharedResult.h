#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace corvane {

// One outcome that any number of coroutines can wait for. The producer calls
// set() once; waiters suspended before that resume from the event loop, later
// waiters get the value at once. Copies share the same outcome.
template <typename T>
class SharedResult {
public:
    SharedResult() : state_(std::make_shared<State>()) {}

    bool isSet() const { return state_->value.has_value(); }

    void set(T value) {
        if (state_->value) return;
        state_->value = std::move(value);
        auto waiters = std::exchange(state_->waiters, {});
        for (auto handle : waiters)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }

    auto wait() const {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->value.has_value(); }
            void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
            T await_resume() const { return *state->value; }
        };
        return Awaiter{state_};
    }

private:
    struct State {
        std::optional<T> value;
        std::vector<std::coroutine_handle<>> waiters;
    };
    std::shared_ptr<State> state_;
};

}  // namespace corvane
