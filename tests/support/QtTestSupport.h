#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

namespace corvane::test {

// Runs the event loop until `done` holds or `timeoutMs` passes; true when it held.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The widgets Tab visits from `start` (which takes the focus first), once
// round or until `limit` presses.
inline QList<QWidget*> tabRound(QWidget* start, int limit = 200) {
    start->setFocus(Qt::TabFocusReason);
    QList<QWidget*> seen{start};
    for (int i = 0; i < limit; ++i) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : start, Qt::Key_Tab);
        focused = QApplication::focusWidget();
        if (!focused || focused == start) break;
        if (!seen.contains(focused)) seen.append(focused);
    }
    return seen;
}

// The buttons and text fields of `root` that a person can see and use.
inline QList<QWidget*> usableControls(QWidget* root) {
    QList<QWidget*> controls;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w)) continue;
        if (w->isVisible() && w->isEnabled() && !w->testAttribute(Qt::WA_TransparentForMouseEvents)) controls.append(w);
    }
    return controls;
}

namespace detail {
template <typename T>
QCoro::Task<> awaitInto(QCoro::Task<T> task, std::optional<T>* out, bool* finished) {
    out->emplace(co_await std::move(task));
    *finished = true;
}
inline QCoro::Task<> awaitVoid(QCoro::Task<> task, bool* finished) {
    co_await std::move(task);
    *finished = true;
}
// A coroutine that never finishes leaves the test nothing to go on with.
[[noreturn]] inline void giveUp(int timeoutMs) {
    std::fprintf(stderr, "test::await: the awaited task did not finish within %d ms\n", timeoutMs);
    std::abort();
}
}  // namespace detail

// Runs a coroutine to completion on the current thread's event loop and
// returns its value (tests only). Aborts when it does not finish in time.
template <typename T>
T await(QCoro::Task<T>&& task, int timeoutMs = 60000) {
    std::optional<T> value;
    bool finished = false;
    auto runner = detail::awaitInto(std::move(task), &value, &finished);
    waitUntil([&] { return finished; }, timeoutMs);
    if (!finished) detail::giveUp(timeoutMs);
    return std::move(*value);
}

inline void await(QCoro::Task<>&& task, int timeoutMs = 60000) {
    bool finished = false;
    auto runner = detail::awaitVoid(std::move(task), &finished);
    waitUntil([&] { return finished; }, timeoutMs);
    if (!finished) detail::giveUp(timeoutMs);
}

}  // namespace corvane::test
