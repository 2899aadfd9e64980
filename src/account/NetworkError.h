#pragma once

#include <QCoroTask>
#include <QString>

#include <expected>

#include "core/HttpSession.h"

namespace corvane {

// What the service data clients report when the service refuses a request or
// no token can be had.
class NetworkError {
public:
    enum class Kind { server, notSignedIn };

    static NetworkError server(int status) { return NetworkError(Kind::server, status); }
    static NetworkError notSignedIn() { return NetworkError(Kind::notSignedIn, 0); }

    Kind kind() const { return kind_; }
    int status() const { return status_; }
    QString description() const;

    friend bool operator==(const NetworkError&, const NetworkError&) = default;

private:
    NetworkError(Kind k, int s) : kind_(k), status_(s) {}
    Kind kind_;
    int status_;
};

// Puts "Authorization: Bearer <token>" on the request (replacing any earlier
// value), or fails with notSignedIn and leaves the request as it was.
QCoro::Task<std::expected<void, NetworkError>> authorizeRequest(HttpRequest& request);

}  // namespace corvane
