#pragma once

#include <QString>

#include <optional>

#include "core/HttpSession.h"

namespace corvane {

// What the errors of the sign-in requests share: the kind, and for a
// `server` answer its status and body, for a `transport` failure the
// transport's error as it came. `Error` is the concrete error type and
// `KindType` its enum, which names at least `server` and `transport`.
template <typename Error, typename KindType>
class SignInRequestError {
public:
    using Kind = KindType;

    static Error server(int status, QString body) {
        Error e(Kind::server);
        e.status_ = status;
        e.body_ = std::move(body);
        return e;
    }
    // The request produced no answer (offline, time-out): passed on as it came.
    static Error transport(TransportError error) {
        Error e(Kind::transport);
        e.transport_ = std::move(error);
        return e;
    }

    Kind kind() const { return kind_; }
    int status() const { return status_; }
    QString body() const { return body_; }
    const TransportError& transportError() const { return transport_; }
    // The text for the user. A request that got no answer has none: the
    // network library's words ("Connection refused") tell a user nothing to
    // do, so the form shows its own text for a failed request.
    std::optional<QString> localizedDescription() const {
        if (kind_ == Kind::transport) return std::nullopt;
        return static_cast<const Error*>(this)->description();
    }

    friend bool operator==(const SignInRequestError&, const SignInRequestError&) = default;

protected:
    explicit SignInRequestError(Kind kind) : kind_(kind) {}

    Kind kind_;
    int status_ = 0;
    QString body_;
    TransportError transport_;
};

}  // namespace corvane
