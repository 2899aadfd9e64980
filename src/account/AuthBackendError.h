#pragma once

#include <QString>

#include <optional>

#include "core/HttpSession.h"

namespace corvane {

// Why a call to the hosted auth backend failed.
class AuthBackendError {
public:
    enum class Kind {
        sessionMissing,   // the backend no longer knows the session (or there is none)
        api,              // the backend refused the request
        invalidResponse,  // no HTTP answer, or an answer we cannot read
        transport,        // the request produced no answer (offline, time-out)
    };

    static AuthBackendError sessionMissing() { return AuthBackendError(Kind::sessionMissing); }
    static AuthBackendError api(int status, QString errorCode, QString message);
    static AuthBackendError invalidResponse() { return AuthBackendError(Kind::invalidResponse); }
    static AuthBackendError transport(TransportError error);

    Kind kind() const { return kind_; }
    bool isSessionMissing() const { return kind_ == Kind::sessionMissing; }
    int status() const { return status_; }
    QString errorCode() const { return errorCode_; }
    QString description() const;
    // None for a request that got no answer (see SignInRequestError).
    std::optional<QString> localizedDescription() const;

    friend bool operator==(const AuthBackendError&, const AuthBackendError&) = default;

private:
    explicit AuthBackendError(Kind kind) : kind_(kind) {}
    Kind kind_;
    int status_ = 0;
    QString errorCode_;
    QString message_;
    TransportError transport_;
};

}  // namespace corvane
