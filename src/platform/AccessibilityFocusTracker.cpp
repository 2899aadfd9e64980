#include "platform/AccessibilityFocusTracker.h"

#include <atspi/atspi.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "core/Log.h"
#include "platform/AtspiSession.h"

namespace corvane::platform {
namespace {

const Log& log() {
    static const Log instance("accessibility");
    return instance;
}

const char* const focusEvents[] = {"object:state-changed:focused", "focus:"};

qint64 ownPid() {
    return QCoreApplication::applicationPid();
}

double monotonicSeconds() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(clock.nsecsElapsed()) / 1e9;
}

}  // namespace

AccessibilityFocusTracker& AccessibilityFocusTracker::shared() {
    static auto* instance = new AccessibilityFocusTracker();
    return *instance;
}

bool AccessibilityFocusTracker::start() {
    if (started_) return true;
    if (!AtspiSession::ensure()) return false;
    AtspiEventListener* listener = atspi_event_listener_new(
        reinterpret_cast<AtspiEventListenerCB>(&AccessibilityFocusTracker::onEvent), this, nullptr);
    bool any = false;
    for (const char* type : focusEvents) {
        GError* error = nullptr;
        if (atspi_event_listener_register(listener, type, &error)) any = true;
        if (error) {
            log().debug(QStringLiteral("Focus event registration failed for %1").arg(QLatin1String(type)));
            g_error_free(error);
        }
    }
    // The listener lives as long as the process (the registry keeps its own reference).
    started_ = any;
    log().debug(QStringLiteral("Focus tracker started=%1").arg(any ? 1 : 0));
    return any;
}

void AccessibilityFocusTracker::onEvent(void* rawEvent, void* self) {
    auto* event = static_cast<AtspiEvent*>(rawEvent);
    auto* tracker = static_cast<AccessibilityFocusTracker*>(self);
    const bool isFocusEvent = qstrncmp(event->type, "focus:", 6) == 0;
    const bool focused = isFocusEvent || event->detail1 != 0;
    tracker->report(AccessibilityElement(event->source), focused);
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

void AccessibilityFocusTracker::report(AccessibilityElement element, bool focused) {
    if (focused) {
        // By address only (no call to the application): tests wait for this
        // line to know the app has heard a focus move before they press.
        const AccessibleAddress address = element.address();
        log().debug(QStringLiteral("Focus reported on %1 %2").arg(address.busName, address.path));
        remember(element);
        last_ = std::move(element);
        lostAt_.reset();
        Q_EMIT focusChanged();
    } else if (element == last_) {
        // Focus left it; keep it as a hint, the next read checks its state.
        if (!lostAt_) lostAt_ = monotonicSeconds();
        Q_EMIT focusChanged();
    }
}

AccessibilityElement AccessibilityFocusTracker::focusedElement(std::optional<qint64> processId, bool duringKeyGrab) {
    // Copies: libatspi hands us the focus events that come in while it waits
    // for an answer, and report() changes last_ and recent_ under a call
    // made here.
    const AccessibilityElement last = last_;
    const std::optional<double> lostAt = lostAt_;
    const QList<AccessibilityElement> recent = recent_;
    if (!last.isNull()) {
        const auto pid = last.processId();
        const bool sameProcess = pid && *pid != ownPid() && (!processId || *pid == *processId);
        if (sameProcess && last.isFocused()) return last;
        // Only a loss this recent can be the grab's doing; the process must be
        // the one in front, so the grab is the only thing that moved.
        const bool lostToGrab = !lostAt || monotonicSeconds() - *lostAt <= grabGraceSeconds;
        if (duringKeyGrab && processId && sameProcess && lostToGrab && last.isAlive()) {
            log().debug(QStringLiteral("Focused element taken from before the key grab"));
            return last;
        }
    }
    // Coming back to a window does not always report its focus again (Qt
    // reports only a change of the focused widget): the element an earlier
    // event named in that process may still hold it.
    if (processId) {
        for (const AccessibilityElement& earlier : recent) {
            if (earlier == last) continue;
            const auto pid = earlier.processId();
            if (pid && *pid == *processId && earlier.isFocused()) return earlier;
        }
    }
    log().debug(QStringLiteral("No reported focus in the application in front; walking its tree"));
    AccessibilityElement found = findFocusedByWalk(processId);
    // Kept as if reported: an application focused before we listened (a
    // press right after launch) reports nothing until its focus moves, and a
    // key grab then hides the focus from a second walk.
    if (!found.isNull()) {
        remember(found);
        last_ = found;
        lostAt_.reset();
    }
    return found;
}

void AccessibilityFocusTracker::remember(const AccessibilityElement& element) {
    const QString bus = element.busName();
    recent_.removeIf([&](const AccessibilityElement& earlier) { return earlier.busName() == bus; });
    recent_.prepend(element);
    if (recent_.size() > recentApplications) recent_.removeLast();
}

AccessibilityElement AccessibilityFocusTracker::findFocusedByWalk(std::optional<qint64> processId, int budget) {
    const AccessibilityElement root = AccessibilityElement::desktop();
    if (root.isNull()) return {};
    const auto applications = root.children();
    if (!applications) return {};
    for (const AccessibilityElement& application : *applications) {
        if (budget <= 0) break;
        const auto pid = application.processId();
        if (!pid || *pid == ownPid()) continue;
        if (processId && *pid != *processId) continue;
        const auto windows = application.children();
        if (!windows) continue;
        for (const AccessibilityElement& window : *windows) {
            if (budget <= 0) break;
            // Without a process to look at, only the active window counts.
            if (!processId && !window.hasState(ATSPI_STATE_ACTIVE)) continue;
            AccessibilityElement found =
                window.findDescendant([](const AccessibilityElement& e) { return e.isFocused(); }, budget);
            if (!found.isNull()) return found;
        }
    }
    return {};
}

}  // namespace corvane::platform
