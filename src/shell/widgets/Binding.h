#pragma once

#include <functional>

namespace corvane {

// A value that someone else owns, handed to a view as a getter and a setter.
template <typename T>
struct Binding {
    std::function<T()> get;
    std::function<void(T)> set;

    T operator()() const { return get(); }
};

}  // namespace corvane
