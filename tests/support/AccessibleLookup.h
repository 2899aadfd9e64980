#pragma once

// Finding a target's accessible elements by name (header only: only tests that
// link corvane_platform include it).

#include <QString>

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

}  // namespace corvane::test
