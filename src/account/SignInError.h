#pragma once

#include <QString>

#include <optional>
#include <variant>

#include "account/AuthBackendError.h"
#include "account/AuthError.h"
#include "account/VerifyOtpError.h"

namespace corvane {

// What a sign-in by link or by e-mail code can fail with: the link's own
// error, the code exchange's error, or the auth backend's, passed on unchanged.
class SignInError {
public:
    using Value = std::variant<AuthError, VerifyOtpError, AuthBackendError>;

    SignInError(AuthError e) : value_(std::move(e)) {}
    SignInError(VerifyOtpError e) : value_(std::move(e)) {}
    SignInError(AuthBackendError e) : value_(std::move(e)) {}

    const Value& value() const { return value_; }
    template <typename T>
    const T* get() const {
        return std::get_if<T>(&value_);
    }
    QString description() const;
    // The text for the user; none when the request got no answer.
    std::optional<QString> localizedDescription() const;

    friend bool operator==(const SignInError&, const SignInError&) = default;

private:
    Value value_;
};

}  // namespace corvane
