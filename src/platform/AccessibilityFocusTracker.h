#pragma once

#include <QList>
#include <QObject>

#include <optional>

#include "platform/AccessibilityElement.h"

namespace corvane::platform {

// Follows the desktop's keyboard focus through AT-SPI focus events from
// start-up, so that the focused element of the frontmost application is known
// without walking every application's tree at capture time. When no event
// names a still-focused element (focus moved before we started, or into an
// application that reports nothing), a bounded walk of the active
// application's tree finds it.
class AccessibilityFocusTracker : public QObject {
    Q_OBJECT
public:
    static constexpr int walkBudget = 2500;

    static AccessibilityFocusTracker& shared();

    // Registers for focus events; later calls do nothing. False when the
    // accessibility bus is unreachable.
    bool start();
    bool isStarted() const { return started_; }

    // The element the last focus event named (may be stale).
    AccessibilityElement lastReported() const { return last_; }

    // How long after losing its focus the reported element still counts as
    // focused for a read made during a key grab (seconds).
    static constexpr double grabGraceSeconds = 1.0;

    // The focused element now: the reported one while it still holds focus
    // (and belongs to `processId` when given), else the walk's answer, which
    // then counts as the last reported one.
    //
    // With `duringKeyGrab`, the reported element of `processId` also counts
    // when it lost its focus at most `grabGraceSeconds` ago (or its loss is
    // not reported yet): a global hotkey's key grab sends the focused window
    // a FocusOut, and GTK then reports its text as unfocused until the keys
    // are up, although nothing else took the focus.
    AccessibilityElement focusedElement(std::optional<qint64> processId = std::nullopt, bool duringKeyGrab = false);

    // Walks the tree of the application with `processId` (or, without one, of
    // the applications whose window is active) for the focused element,
    // visiting at most `budget` elements. Our own process is never walked.
    static AccessibilityElement findFocusedByWalk(std::optional<qint64> processId, int budget = walkBudget);

Q_SIGNALS:
    void focusChanged();

private:
    AccessibilityFocusTracker() = default;
    void report(AccessibilityElement element, bool focused);
    // Keeps `element` as its application's last focused element.
    void remember(const AccessibilityElement& element);
    static void onEvent(void* event, void* self);

    bool started_ = false;
    AccessibilityElement last_;
    // When the reported element lost its focus (monotonic seconds); none
    // while it holds it.
    std::optional<double> lostAt_;
    // The last focused element of each of the applications that reported
    // one most recently, newest first.
    static constexpr qsizetype recentApplications = 8;
    QList<AccessibilityElement> recent_;
};

}  // namespace corvane::platform
