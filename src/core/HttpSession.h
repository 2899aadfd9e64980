#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QString>
#include <QUrl>

#include <expected>
#include <optional>
#include <utility>

#include "core/Task.h"

class QNetworkAccessManager;

namespace corvane {

struct HttpRequest {
    QUrl url;
    QByteArray method = "GET";
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;
    double timeoutSeconds = 60.0;
    CancelToken cancel;
    // Redirects are followed within the request's own origin (scheme, host and
    // port) only; a redirect elsewhere ends the request with the redirect's
    // status, so nothing the request carries (credentials, body) leaves for
    // another host. A request without credentials may allow other origins,
    // reached over https only.
    bool followRedirectsToOtherOrigins = false;

    // Sets a header, replacing any earlier value of the same name (names match
    // without regard to case).
    void setHeader(const QByteArray& name, const QByteArray& value);
    std::optional<QByteArray> header(const QByteArray& name) const;
    // Sets "Content-Type: application/json" and the body.
    void setJsonBody(const QByteArray& json);
};

struct HttpResponse {
    int status = -1;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;

    std::optional<QByteArray> header(const QByteArray& name) const;
    bool isSuccess() const { return status >= 200 && status <= 299; }
};

// A request that produced no HTTP answer.
struct TransportError {
    enum class Kind { Timeout, Cancelled, TooLarge, Other };
    Kind kind = Kind::Other;
    QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError;
    QString message;

    bool isTimeout() const { return kind == Kind::Timeout; }
    bool isCancelled() const { return kind == Kind::Cancelled; }
    QString description() const;
    friend bool operator==(const TransportError&, const TransportError&) = default;
};

using HttpResult = std::expected<HttpResponse, TransportError>;

// The app's one network session: a long-lived QNetworkAccessManager on the GUI
// thread. One whole answer per request, no retries. TLS errors are never ignored.
// An answer whose connection failed after the status line (cut off, reset) is a
// transport error, never a partial answer. Answers are asked for as they are;
// one that comes compressed anyway is refused.
class HttpSession {
public:
    static HttpSession& shared();
    static constexpr qint64 defaultMaxBodyBytes = 16 * 1024 * 1024;

    HttpSession();
    ~HttpSession();

    QCoro::Task<HttpResult> send(HttpRequest request);
    // Ends every connection; what is sent afterwards ends as cancelled. Done
    // once as the application quits.
    void close();

    QNetworkAccessManager& manager() { return *manager_; }
    void setMaxBodyBytes(qint64 bytes) { maxBodyBytes_ = bytes; }

private:
    QNetworkAccessManager* manager_;
    qint64 maxBodyBytes_ = defaultMaxBodyBytes;
};

}  // namespace corvane
