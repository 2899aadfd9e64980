/*
 * Turns a list of path segments into a checked address and carries one call through authorisation,
 * sending and the sorting of its outcome. send() builds the address with url() first, so a bad
 * segment or base ends the call before authorisation. Each later step returns early with its
 * failure wrapped in ServiceError, and a 2xx response is moved out to the caller.
 */
#include "data/ServiceRequest.h"

#include <QUrl>

#include "account/NetworkError.h"
#include "core/BuildConfig.h"

namespace corvane {

std::expected<QUrl, ServiceError> ServiceRequest::url() const {
    const QString base = BuildConfig::serviceBaseUrl();
    if (base.isEmpty()) return std::unexpected(InvalidRequest{QStringLiteral("No service address is configured.")});
    QString path;
    for (const QString& segment : segments) {
        // "." and ".." would be read as a step up or sideways in the path, not as
        // a name, and an empty segment would address the collection itself.
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return std::unexpected(InvalidRequest{QStringLiteral("The request names no valid item.")});
        // A slash inside a name is encoded too: "a/b" becomes "/a%2Fb" and stays one segment.
        path += u'/' + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    }
    const QUrl url(base + path, QUrl::StrictMode);
    if (!url.isValid()) return std::unexpected(InvalidRequest{QStringLiteral("The request address is not valid.")});
    return url;
}

// Taken by value so the coroutine owns the call: a reference could dangle once it suspends.
QCoro::Task<std::expected<HttpResponse, ServiceError>> ServiceRequest::send(ServiceRequest call) {
    const auto address = call.url();
    if (!address) co_return std::unexpected(address.error());

    HttpRequest request;
    request.url = *address;
    request.method = call.method;
    request.timeoutSeconds = 60.0;
    request.cancel = call.cancel;
    const auto authorized = co_await authorizeRequest(request);
    if (!authorized) co_return std::unexpected(ServiceError(authorized.error()));
    // The owner may have cancelled while authorisation was awaited.
    if (call.cancel.isCancelled())
        co_return std::unexpected(ServiceError(TransportError{TransportError::Kind::Cancelled, QNetworkReply::OperationCanceledError, {}}));
    if (call.jsonBody) request.setJsonBody(*call.jsonBody);

    auto sent = co_await HttpSession::shared().send(request);
    if (!sent) co_return std::unexpected(ServiceError(sent.error()));
    if (sent->status < 0) co_return std::unexpected(ServiceError(NetworkError::server(-1)));
    if (!sent->isSuccess()) co_return std::unexpected(ServiceError(NetworkError::server(sent->status)));
    co_return std::move(*sent);
}

}  // namespace corvane
