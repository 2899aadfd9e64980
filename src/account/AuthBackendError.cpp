/*
 * Builds the failures that carry details and turns each kind into text for logs or the user.
 */
#include "account/AuthBackendError.h"

namespace corvane {

using namespace Qt::StringLiterals;

AuthBackendError AuthBackendError::api(int status, QString errorCode, QString message) {
    AuthBackendError e(Kind::api);
    e.status_ = status;
    e.errorCode_ = std::move(errorCode);
    e.message_ = std::move(message);
    return e;
}

AuthBackendError AuthBackendError::transport(TransportError error) {
    AuthBackendError e(Kind::transport);
    e.transport_ = std::move(error);
    return e;
}

// Empty for transport failures only; description() still has text for them.
std::optional<QString> AuthBackendError::localizedDescription() const {
    if (kind_ == Kind::transport) return std::nullopt;
    return description();
}

QString AuthBackendError::description() const {
    switch (kind_) {
    case Kind::sessionMissing: return u"Auth session missing."_s;
    case Kind::invalidResponse: return u"The server returned an unexpected response."_s;
    case Kind::transport: return transport_.description();
    case Kind::api: break;
    }
    // The backend's own message comes first. Without one, as after a body that is not JSON, a 503
    // reads "(status 503)".
    if (!message_.isEmpty()) return message_;
    return u"The sign-in service rejected the request (status %1)."_s.arg(status_);
}

}  // namespace corvane
