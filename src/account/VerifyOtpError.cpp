/*
 * Builds the decoding error and words each kind of failure as a message.
 */
#include "account/VerifyOtpError.h"

namespace corvane {

using namespace Qt::StringLiterals;

VerifyOtpError VerifyOtpError::decoding(json::DecodeError error) {
    VerifyOtpError e(Kind::decoding);
    // The detail stays with the error and counts in ==, but description() doesn't show it.
    e.decoding_ = std::move(error);
    return e;
}

QString VerifyOtpError::description() const {
    switch (kind_) {
    case Kind::invalidEndpoint: return u"Verify endpoint URL is malformed."_s;
    case Kind::invalidResponse: return u"The server returned an unexpected response."_s;
    case Kind::invalidCode: return u"That code didn't match. Try the latest email."_s;
    case Kind::transport: return transport_.description();
    case Kind::decoding: return u"The data couldn't be read because it isn't in the correct format."_s;
    // Leaves the switch so the status picks the text: 429 asks for a wait, while 503 gives
    // "Couldn't verify the code (status 503)."
    case Kind::server: break;
    }
    if (status_ == 429) return u"Too many attempts. Try again in a minute."_s;
    return u"Couldn't verify the code (status %1)."_s.arg(status_);
}

}  // namespace corvane
