#pragma once

#include <QString>

#include <optional>
#include <variant>

#include "account/NetworkError.h"
#include "core/HttpSession.h"
#include "core/Json.h"

namespace corvane {

// A request that could not be formed (an id or base URL that makes no valid
// address); nothing was sent.
struct InvalidRequest {
    QString reason;
    friend bool operator==(const InvalidRequest&, const InvalidRequest&) = default;
};

// Every way a call of the history, memories and activity clients can fail:
// the service refused it or nobody is signed in (NetworkError), it never got an
// HTTP answer (TransportError), the answer did not decode (DecodeError), or it
// could not be formed at all (InvalidRequest).
class ServiceError {
public:
    using Value = std::variant<NetworkError, TransportError, json::DecodeError, InvalidRequest>;

    ServiceError(NetworkError e) : value_(e) {}
    ServiceError(TransportError e) : value_(std::move(e)) {}
    ServiceError(json::DecodeError e) : value_(std::move(e)) {}
    ServiceError(InvalidRequest e) : value_(std::move(e)) {}

    const Value& value() const { return value_; }
    const NetworkError* network() const { return std::get_if<NetworkError>(&value_); }
    bool isServerStatus(int status) const;
    // The request was cancelled by its owner (e.g. the page that started it went away).
    bool isCancelled() const;

    // The text meant for users; only NetworkError carries one.
    std::optional<QString> userDescription() const;
    // The sentence to show: the user-facing description of a service answer,
    // the transport's own sentence, else one for an answer that could not be
    // read or a request that could not be made.
    QString userText() const;
    // The plain rendering of the error value: "notSignedIn", "server(status: 500)",
    // or the transport's / decoder's own description.
    QString diagnosticText() const;

    friend bool operator==(const ServiceError&, const ServiceError&) = default;

private:
    Value value_;
};

}  // namespace corvane
