#pragma once

#include "account/SignInRequestError.h"
#include "core/Json.h"

namespace corvane {

enum class VerifyOtpErrorKind { server, invalidEndpoint, invalidResponse, invalidCode, transport, decoding };

// Why exchanging an e-mail code for a session failed.
class VerifyOtpError : public SignInRequestError<VerifyOtpError, VerifyOtpErrorKind> {
public:
    static VerifyOtpError invalidEndpoint() { return VerifyOtpError(Kind::invalidEndpoint); }
    static VerifyOtpError invalidResponse() { return VerifyOtpError(Kind::invalidResponse); }
    static VerifyOtpError invalidCode() { return VerifyOtpError(Kind::invalidCode); }
    // A 2xx answer that does not decode, passed on as it came.
    static VerifyOtpError decoding(json::DecodeError error);

    QString description() const;

    friend bool operator==(const VerifyOtpError&, const VerifyOtpError&) = default;

private:
    friend class SignInRequestError<VerifyOtpError, VerifyOtpErrorKind>;
    explicit VerifyOtpError(Kind kind) : SignInRequestError(kind) {}
    json::DecodeError decoding_;
};

}  // namespace corvane
