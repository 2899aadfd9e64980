/*
 * Translates an improvement error into what the overlay shows for it, using functions that keep no
 * state. overlayFailureKind() sorts the error into a coarse kind, from which failureBadge() takes
 * the heading and failureRecovery() the way out; recoveryLabel() then names the button for that
 * way out. userMessage() works from the error itself, because it needs the status and the server's
 * own text. The retry functions turn a number of seconds into a short phrase.
 */
#include "overlay/OverlayFailureKind.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace corvane {

using Kind = ImprovementError::Kind;

OverlayFailureKind overlayFailureKind(const ImprovementError& error) {
    switch (error.kind()) {
    case Kind::notSignedIn: return OverlayFailureKind::signIn;
    case Kind::rateLimited: return OverlayFailureKind::rateLimit;
    case Kind::timeout: return OverlayFailureKind::server;
    case Kind::accessibilityDenied: return OverlayFailureKind::accessibility;
    case Kind::noTextSelected: return OverlayFailureKind::nothingSelected;
    // The HTTP status decides, so a 401 or 429 from the server is treated like the dedicated error
    // kinds. For example 503 becomes server, while 404 falls through to generic.
    case Kind::server: {
        const int status = error.status();
        if (status == 401) return OverlayFailureKind::signIn;
        if (status == 429) return OverlayFailureKind::rateLimit;
        if (status >= 500 && status <= 599) return OverlayFailureKind::server;
        return OverlayFailureKind::generic;
    }
    }
    // The switch has no default, which lets a compiler warn when a new error kind isn't handled.
    // This return covers values outside the enum.
    return OverlayFailureKind::generic;
}

FailureBadge failureBadge(OverlayFailureKind kind) {
    switch (kind) {
    case OverlayFailureKind::signIn: return {QStringLiteral("key.fill"), QStringLiteral("Sign-in expired")};
    case OverlayFailureKind::rateLimit:
        return {QStringLiteral("gauge.with.dots.needle.67percent"), QStringLiteral("Rate limit reached")};
    case OverlayFailureKind::server: return {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("Server error")};
    case OverlayFailureKind::accessibility: return {QStringLiteral("accessibility"), QStringLiteral("Accessibility needed")};
    case OverlayFailureKind::generic:
    // Both kinds share a badge but not a recovery: generic offers a retry and nothingSelected
    // offers none.
    case OverlayFailureKind::nothingSelected: return {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("Error")};
    }
    return {};
}

OverlayRecovery failureRecovery(OverlayFailureKind kind) {
    switch (kind) {
    case OverlayFailureKind::signIn: return OverlayRecovery::openSignIn;
    case OverlayFailureKind::server:
    case OverlayFailureKind::generic: return OverlayRecovery::tryAgain;
    case OverlayFailureKind::accessibility: return OverlayRecovery::openSettings;
    case OverlayFailureKind::rateLimit:
    // With `none` the action bar adds no recovery button and is left with Cancel.
    case OverlayFailureKind::nothingSelected: return OverlayRecovery::none;
    }
    return OverlayRecovery::none;
}

FailureBadge recoveryLabel(OverlayRecovery recovery) {
    switch (recovery) {
    case OverlayRecovery::openSignIn: return {QStringLiteral("envelope.fill"), QStringLiteral("Open sign-in")};
    case OverlayRecovery::tryAgain: return {QStringLiteral("arrow.clockwise"), QStringLiteral("Try again")};
    case OverlayRecovery::openSettings: return {QStringLiteral("gearshape.fill"), QStringLiteral("Open Settings")};
    // The action bar tests for `none` before it asks for a label, so this empty badge doesn't
    // reach a button there.
    case OverlayRecovery::none: return {};
    }
    return {};
}

QString userMessage(const ImprovementError& error) {
    switch (error.kind()) {
    case Kind::notSignedIn: return QStringLiteral("Your session expired. Sign in again to keep improving prompts.");
    case Kind::server:
        // Tested before the server's message, so an expired session reads the same however it was
        // reported, even if the server sent a text of its own.
        if (error.status() == 401) return QStringLiteral("Your session expired. Sign in again to keep improving prompts.");
        if (error.message() && !error.message()->isEmpty()) return *error.message();
        // Used when the message is missing or empty; status 503 gives "Server error (503). Try
        // again in a moment."
        return QStringLiteral("Server error (%1). Try again in a moment.").arg(error.status());
    case Kind::noTextSelected:
        return QStringLiteral("Select text first — highlight what you want to improve, then try again.");
    case Kind::accessibilityDenied:
        // The card's button turns desktop accessibility on and opens its
        // settings; the text says so, and what an X11 session has to do with it.
        return QStringLiteral(
            "Quillory reads and replaces text in other apps through X11 and desktop accessibility. Open Settings turns "
            "desktop accessibility on and shows its settings. On a Wayland session, log out and choose an X11 session "
            "(for example \"GNOME on Xorg\") at the login screen, then start Quillory again.");
    case Kind::timeout: return QStringLiteral("Timed out waiting for the improver. Try again.");
    // There is no stock text here: without a message the result is an empty string, which the
    // caller has to expect.
    case Kind::rateLimited: return error.message().value_or(QString());
    }
    return {};
}

QString retryAfterText(double seconds) {
    // Halves away from zero; values beyond the 64-bit range are clamped first.
    constexpr double limit = 9.2e18;
    // The order of the tests matters. NaN fails all comparisons and would otherwise reach
    // llround(), which has no defined result for it. The limit lies just below 2^63, about
    // 9.22e18, so whatever gets to llround() fits in 64 bits.
    std::int64_t whole;
    if (std::isnan(seconds)) whole = 0;
    else if (seconds >= limit) whole = std::numeric_limits<std::int64_t>::max();
    else if (seconds <= -limit) whole = std::numeric_limits<std::int64_t>::min();
    else whole = std::llround(seconds);
    // Rounding comes before the split into minutes: 59.5 becomes 60 and prints "1m", not "60s",
    // and 125.4 becomes 125 and prints "2m 5s". Negative values also take this branch and stay in
    // seconds.
    if (whole <= 59) return QStringLiteral("%1s").arg(whole);
    const std::int64_t minutes = whole / 60;
    const std::int64_t rest = whole % 60;
    if (rest != 0) return QStringLiteral("%1m %2s").arg(minutes).arg(rest);
    return QStringLiteral("%1m").arg(minutes);
}

std::optional<QString> retryAfterLine(const std::optional<double>& seconds) {
    // Drops the line for a missing, infinite, NaN, zero or negative wait. A wait of 90 gives "Try
    // again in 1m 30s."
    if (!seconds || !std::isfinite(*seconds) || !(*seconds > 0)) return std::nullopt;
    return QStringLiteral("Try again in %1.").arg(retryAfterText(*seconds));
}

}  // namespace corvane
