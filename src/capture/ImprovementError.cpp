/*
 * Names an error's kind for the logs, adding the status for server errors only.
 */
#include "capture/ImprovementError.h"

namespace corvane {

QString ImprovementError::debugName() const {
    switch (kind_) {
    case Kind::rateLimited: return QStringLiteral("rateLimited");
    case Kind::server: return QStringLiteral("server(%1)").arg(status_);
    case Kind::notSignedIn: return QStringLiteral("notSignedIn");
    case Kind::noTextSelected: return QStringLiteral("noTextSelected");
    case Kind::accessibilityDenied: return QStringLiteral("accessibilityDenied");
    case Kind::timeout: return QStringLiteral("timeout");
    }
    // Reached only by a value outside the enum; without a default case, compilers can warn about
    // an unhandled kind.
    return QStringLiteral("unknown");
}

}  // namespace corvane
