/*
 * Words a service refusal for the user and puts the access token on outgoing requests. The token
 * is awaited while the request is held by reference, so the request must outlive the task.
 */
#include "account/NetworkError.h"

#include "account/AccessToken.h"

namespace corvane {

QString NetworkError::description() const {
    // Tested before the status: notSignedIn carries status 0, which would otherwise read "(status
    // 0)".
    if (kind_ == Kind::notSignedIn) return QStringLiteral("You need to sign in first.");
    if (status_ == 404) return QStringLiteral("Resource not found.");
    if (status_ == 401) return QStringLiteral("Your session expired. Please sign in again.");
    return QStringLiteral("The server rejected the request (status %1).").arg(status_);
}

QCoro::Task<std::expected<void, NetworkError>> authorizeRequest(HttpRequest& request) {
    const auto token = co_await validAccessToken();
    if (!token) co_return std::unexpected(NetworkError::notSignedIn());
    request.setHeader("Authorization", QByteArray("Bearer ") + token->toUtf8());
    co_return std::expected<void, NetworkError>{};
}

}  // namespace corvane
