/*
 * Words each kind of failure; only the server kind leaves the switch, and its text then depends on
 * the status.
 */
#include "account/MagicLinkError.h"

namespace corvane {

using namespace Qt::StringLiterals;

QString MagicLinkError::description() const {
    switch (kind_) {
    case Kind::invalidEndpoint: return u"Magic-link endpoint URL is malformed."_s;
    case Kind::invalidResponse: return u"The server returned an unexpected response."_s;
    case Kind::transport: return transport_.description();
    case Kind::server: break;
    }
    // Statuses without a text of their own show their number, so 503 ends in "(status 503)."
    if (status_ == 400) return u"That email address isn't valid."_s;
    if (status_ == 429) return u"Too many sign-in attempts. Try again in a minute."_s;
    return u"The server couldn't send the link (status %1)."_s.arg(status_);
}

}  // namespace corvane
