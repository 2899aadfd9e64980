#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

#include "core/HttpSession.h"
#include "core/Task.h"
#include "data/ServiceError.h"

namespace corvane {

// One authorised call of the service API, as the history, memories and
// activity clients make it: the base URL plus the path, a 60 s time-out, the
// bearer token of the signed-in user (nothing is sent without one), JSON body
// when given, and any 2xx as success.
struct ServiceRequest {
    QByteArray method = "GET";
    // Path segments below the base URL, each percent-encoded on its own
    // ("api", "history", id -> "/api/history/<id>").
    QStringList segments;
    std::optional<QByteArray> jsonBody;
    CancelToken cancel;

    // Sends the request. Fails with InvalidRequest (nothing sent) when the base
    // URL is unusable or a segment is empty, "." or ".."; with NetworkError
    // notSignedIn when there is no token; with the transport error unchanged;
    // with NetworkError server(-1) when there was no HTTP status, or
    // server(status) outside 200..299.
    static QCoro::Task<std::expected<HttpResponse, ServiceError>> send(ServiceRequest request);

    // The address the request goes to, or InvalidRequest.
    std::expected<QUrl, ServiceError> url() const;
};

}  // namespace corvane
