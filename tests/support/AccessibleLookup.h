#pragma once

// Finding a target's accessible elements by name (header only: only tests that
// link corvane_platform include it).

#include <QString>

#include <functional>

#include "QtTestSupport.h"
#include "platform/AccessibilityElement.h"

namespace corvane::test {

// Waits until the process's application shows up on the accessibility bus and
// holds an element with the accessible name `name`.
inline platform::AccessibilityElement findAccessible(qint64 pid, const QString& name, int timeoutMs = 10000) {
    platform::AccessibilityElement found;
    waitUntil(
        [&] {
            const platform::AccessibilityElement application = platform::AccessibilityElement::applicationOfProcess(pid);
            if (application.isNull()) return false;
            int budget = 2000;
            found = application.findDescendant(
                [&](const platform::AccessibilityElement& e) { return e.name() == name; }, budget);
            return !found.isNull();
        },
        timeoutMs);
    return found;
}

// The first of `root` and the elements below it, `depth` levels down, that
// matches. Every branch is walked: GTK 4 marks no container as showing, so a
// walk that skips what is not showing never reaches its fields.
inline platform::AccessibilityElement findInEveryBranch(const platform::AccessibilityElement& root,
                                                        const std::function<bool(const platform::AccessibilityElement&)>& match,
                                                        int depth = 8) {
    if (root.isNull()) return {};
    if (match(root)) return root;
    const auto children = depth > 0 ? root.children(50) : std::nullopt;
    for (const platform::AccessibilityElement& child : children.value_or(QList<platform::AccessibilityElement>{}))
        if (auto found = findInEveryBranch(child, match, depth - 1); !found.isNull()) return found;
    return {};
}

}  // namespace corvane::test
