#pragma once

#include <QString>

#include <optional>

#include "capture/ImprovementError.h"

namespace corvane {

// What kind of failure an error is: chooses the failure badge and the
// recovery the overlay offers. Computed on use, never stored.
enum class OverlayFailureKind { signIn, rateLimit, server, accessibility, generic, nothingSelected };

enum class OverlayRecovery { none, openSignIn, tryAgain, openSettings };

OverlayFailureKind overlayFailureKind(const ImprovementError& error);

struct FailureBadge {
    QString symbol;  // icon name (the macOS symbol name)
    QString title;
};
FailureBadge failureBadge(OverlayFailureKind kind);

OverlayRecovery failureRecovery(OverlayFailureKind kind);
// Button title and symbol of a recovery (empty for none).
FailureBadge recoveryLabel(OverlayRecovery recovery);

// The text of the failure card for an error.
QString userMessage(const ImprovementError& error);

// The short text of a wait ("45s", "1m 30s", "2m"). Values too large for a
// 64-bit integer are clamped to its range; callers never pass NaN.
QString retryAfterText(double seconds);

// The rate-limit card's wait line ("Try again in 45s."), or none when there is
// no wait, it is not positive, or it is not a finite number.
std::optional<QString> retryAfterLine(const std::optional<double>& seconds);

}  // namespace corvane
