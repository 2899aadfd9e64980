#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

#include "core/HttpSession.h"
#include "core/Log.h"

namespace corvane {

// The one POST that both sign-in service clients send: JSON to a path below
// the service base URL, no authorisation, a 15-second time-out.
struct SignInRequest {
    enum class Outcome { answered, invalidEndpoint, invalidResponse, transport };

    Outcome outcome = Outcome::invalidResponse;
    HttpResponse response;  // when answered
    TransportError transport;

    static QCoro::Task<SignInRequest> post(QString path, QByteArray jsonBody);

    // The client's error for a request that got no usable answer; nothing when answered.
    template <typename Error>
    std::optional<Error> failure() const {
        switch (outcome) {
        case Outcome::invalidEndpoint: return Error::invalidEndpoint();
        case Outcome::invalidResponse: return Error::invalidResponse();
        case Outcome::transport: return Error::transport(transport);
        case Outcome::answered: break;
        }
        return std::nullopt;
    }

    // Logs a refused request by its status and body size: the body may echo
    // the address or the code, so it is never logged.
    void logRefusal(const char* what) const;

    // The sign-in clients' logger (category "auth").
    static const Log& log();

    // The answer body as text for an error: UTF-8, or "<empty>" when it is not UTF-8.
    static QString bodyText(const QByteArray& body);
};

}  // namespace corvane
