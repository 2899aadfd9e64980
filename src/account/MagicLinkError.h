#pragma once

#include <QString>

#include "core/HttpSession.h"

namespace corvane {

// Why asking the service to e-mail a sign-in code failed.
class MagicLinkError {
public:
    enum class Kind { server, invalidEndpoint, invalidResponse, transport };

    static MagicLinkError server(int status, QString body);
    static MagicLinkError invalidEndpoint() { return MagicLinkError(Kind::invalidEndpoint); }
    static MagicLinkError invalidResponse() { return MagicLinkError(Kind::invalidResponse); }
    // The request produced no answer (offline, time-out): passed on as it came.
    static MagicLinkError transport(TransportError error);

    Kind kind() const { return kind_; }
    int status() const { return status_; }
    QString body() const { return body_; }
    const TransportError& transportError() const { return transport_; }
    QString description() const;

    friend bool operator==(const MagicLinkError&, const MagicLinkError&) = default;

private:
    explicit MagicLinkError(Kind kind) : kind_(kind) {}
    Kind kind_;
    int status_ = 0;
    QString body_;
    TransportError transport_;
};

}  // namespace corvane
