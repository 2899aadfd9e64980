/*
 * Gives the text of a sign-in failure by asking the error held in the variant.
 */
#include "account/SignInError.h"

namespace corvane {

QString SignInError::description() const {
    return std::visit([](const auto& e) { return e.description(); }, value_);
}

std::optional<QString> SignInError::localizedDescription() const {
    // An AuthError has a text in every case; the other two may return none.
    if (const auto* e = get<AuthError>()) return e->description();
    if (const auto* e = get<VerifyOtpError>()) return e->localizedDescription();
    return std::get<AuthBackendError>(value_).localizedDescription();
}

}  // namespace corvane
