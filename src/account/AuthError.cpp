/*
 * Words each reason for not using a sign-in link as an English sentence; the switch has no
 * default, so a compiler can warn about an unhandled kind.
 */
#include "account/AuthError.h"

namespace corvane {

using namespace Qt::StringLiterals;

QString AuthError::description() const {
    switch (kind_) {
    case Kind::malformedCallback: return u"The sign-in link was malformed. Please request a new one."_s;
    case Kind::differentAccount:
        return u"This sign-in link is for a different account. Sign out first, then open the link again."_s;
    case Kind::declined: return u"The sign-in link was not used."_s;
    }
    return {};
}

}  // namespace corvane
