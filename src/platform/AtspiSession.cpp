/*
 * Keeps the process-wide state of libatspi use: whether the connection attempt was made and
 * succeeded, the call timeout, and which applications are being skipped. Callers run ensure()
 * before reading, ask isUnresponsive() before calling an application, and report a timeout with
 * markUnresponsive(). The state has no lock.
 */
#include "platform/AtspiSession.h"

#include <atspi/atspi.h>

#include <QHash>

#include "core/Log.h"
#include "core/Scheduler.h"

namespace corvane::platform {
namespace {

const Log& log() {
    static const Log instance("accessibility");
    return instance;
}

struct State {
    bool attempted = false;
    bool connected = false;
    int timeoutMs = AtspiSession::defaultCallTimeoutMs;
    // Bus name to the Scheduler time, in seconds, at which the hold ends.
    QHash<QString, double> unresponsiveUntil;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

bool AtspiSession::ensure() {
    State& s = state();
    if (s.attempted) return s.connected;
    s.attempted = true;
    const int status = atspi_init();
    // 0: connected now; 1: the process had connected already.
    s.connected = status == 0 || status == 1;
    if (s.connected) {
        // The second value is the limit for applications that have just started; giving it the
        // same number keeps those from blocking longer than others.
        atspi_set_timeout(s.timeoutMs, s.timeoutMs);
        log().debug(QStringLiteral("AT-SPI connected (timeout=%1 ms)").arg(s.timeoutMs));
    } else {
        log().error(QStringLiteral("AT-SPI bus not reachable (status=%1)").arg(status));
    }
    return s.connected;
}

bool AtspiSession::isConnected() {
    return state().connected;
}

void AtspiSession::setCallTimeout(int milliseconds) {
    State& s = state();
    // At least 10 ms, so zero or a negative number cannot remove the bound: 0 becomes 10. Before
    // the connection exists the value is just stored, and ensure() applies it.
    s.timeoutMs = qMax(10, milliseconds);
    if (s.connected) atspi_set_timeout(s.timeoutMs, s.timeoutMs);
}

int AtspiSession::callTimeout() {
    return state().timeoutMs;
}

bool AtspiSession::isUnresponsive(const QString& busName) {
    State& s = state();
    const auto it = s.unresponsiveUntil.constFind(busName);
    if (it == s.unresponsiveUntil.constEnd()) return false;
    // With the 3 second hold, an application marked at 100.0 is skipped at 102.9 and asked again
    // from 103.0 on. The expired entry is removed here, by the lookup itself.
    if (Scheduler::current().now() < it.value()) return true;
    s.unresponsiveUntil.erase(it);
    return false;
}

void AtspiSession::markUnresponsive(const QString& busName) {
    if (busName.isEmpty()) return;
    log().debug(QStringLiteral("AT-SPI application did not answer in time; skipping it for now"));
    // Marking an application again replaces its entry, so the hold starts anew from the latest
    // timeout.
    state().unresponsiveUntil.insert(busName, Scheduler::current().now() + unresponsiveHoldSeconds);
}

void AtspiSession::forgetUnresponsive() {
    state().unresponsiveUntil.clear();
}

void AtspiSession::forgetUnresponsive(const QString& busName) {
    state().unresponsiveUntil.remove(busName);
}

// With a usual bound of 400, asking for 2000 raises it to 2000 until destruction, while asking for
// 100 leaves 400 in place. Nested objects each restore what they found, so they must end in
// reverse order, as locals do.
AtspiSession::PatientCalls::PatientCalls(int milliseconds) : usualMs_(callTimeout()) {
    if (milliseconds > usualMs_) setCallTimeout(milliseconds);
}

AtspiSession::PatientCalls::~PatientCalls() {
    if (callTimeout() != usualMs_) setCallTimeout(usualMs_);
}

}  // namespace corvane::platform
