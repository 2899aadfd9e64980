#pragma once

#include <QString>

#include "core/HttpSession.h"
#include "core/Json.h"

namespace corvane {

// Why exchanging an e-mail code for a session failed.
class VerifyOtpError {
public:
    enum class Kind { server, invalidEndpoint, invalidResponse, invalidCode, transport, decoding };

    static VerifyOtpError server(int status, QString body);
    static VerifyOtpError invalidEndpoint() { return VerifyOtpError(Kind::invalidEndpoint); }
    static VerifyOtpError invalidResponse() { return VerifyOtpError(Kind::invalidResponse); }
    static VerifyOtpError invalidCode() { return VerifyOtpError(Kind::invalidCode); }
    // Passed on as they came: no answer at all, or a 2xx answer that does not decode.
    static VerifyOtpError transport(TransportError error);
    static VerifyOtpError decoding(json::DecodeError error);

    Kind kind() const { return kind_; }
    int status() const { return status_; }
    QString body() const { return body_; }
    QString description() const;

    friend bool operator==(const VerifyOtpError&, const VerifyOtpError&) = default;

private:
    explicit VerifyOtpError(Kind kind) : kind_(kind) {}
    Kind kind_;
    int status_ = 0;
    QString body_;
    TransportError transport_;
    json::DecodeError decoding_;
};

}  // namespace corvane
