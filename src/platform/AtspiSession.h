#pragma once

#include <QString>

namespace corvane::platform {

// The process's connection to the AT-SPI bus. libatspi calls are blocking
// D-Bus calls; every one of them is bounded by the call timeout set here, and
// an application that let a call run into the timeout is skipped (every read
// answers none at once) for a short while, so a hung target costs one timeout
// per capture, not one per attribute.
class AtspiSession {
public:
    static constexpr int defaultCallTimeoutMs = 400;
    static constexpr double unresponsiveHoldSeconds = 3.0;

    // Connects once (later calls return the first answer). False when no
    // accessibility bus can be reached; then every read answers none.
    static bool ensure();
    static bool isConnected();

    // The bound of every call, in milliseconds.
    static void setCallTimeout(int milliseconds);
    static int callTimeout();

    // Bookkeeping of applications (by their bus name) that did not answer.
    static bool isUnresponsive(const QString& busName);
    static void markUnresponsive(const QString& busName);
    static void forgetUnresponsive();
    // Lifts the hold of one application.
    static void forgetUnresponsive(const QString& busName);

    // Raises the bound of every call to at least `milliseconds` while it
    // lives (never lowers it), then puts the bound it found back. For calls
    // made in one go, never across a suspension.
    class PatientCalls {
    public:
        explicit PatientCalls(int milliseconds);
        ~PatientCalls();
        PatientCalls(const PatientCalls&) = delete;
        PatientCalls& operator=(const PatientCalls&) = delete;

    private:
        int usualMs_;
    };
};

}  // namespace corvane::platform
