#include "core/HttpSession.h"
#include "core/Task.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace corvane {
namespace {

// What Qt keeps of an answer before we take it.
constexpr qint64 readBufferBytes = 256 * 1024;

std::optional<QByteArray> findHeader(const QList<std::pair<QByteArray, QByteArray>>& headers, const QByteArray& name) {
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    return std::nullopt;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1;
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort) == b.port(defaultPort);
}

bool mayFollow(const HttpRequest& request, const QUrl& target) {
    if (!target.isValid()) return false;
    if (sameOrigin(request.url, target)) return true;
    if (!request.followRedirectsToOtherOrigins) return false;
    // Another origin only over https: plain http to another host can be
    // answered by anyone on the way, whatever the request started from.
    return target.scheme().toLower() == u"https";
}

// Errors that mean the exchange itself failed, as opposed to the codes Qt
// derives from an HTTP status (403, 404, 500...), which still carry an answer.
bool isTransportFailure(QNetworkReply::NetworkError code, int status) {
    if (code == QNetworkReply::NoError) return false;
    // Qt derives no error from a successful status: the body itself failed.
    if (status >= 200 && status <= 299) return true;
    if (code < QNetworkReply::ProxyConnectionRefusedError) return true;  // connection, TLS, redirect failures
    if (code == QNetworkReply::ProxyAuthenticationRequiredError) return status != 407;
    if (code < QNetworkReply::ContentAccessDenied) return true;  // other proxy failures
    return code == QNetworkReply::ProtocolFailure || code == QNetworkReply::ProtocolUnknownError;
}

bool isPacked(const QByteArray& contentEncoding) {
    const QByteArray encoding = contentEncoding.trimmed().toLower();
    return !encoding.isEmpty() && encoding != "identity";
}

// Answers come as they are (see send), so the declared length is that of
// what is read. An answer to HEAD, and a 1xx, 204 or 304, has no body
// whatever length it declares (Qt reads none).
bool isShortOfItsLength(const HttpRequest& request, const HttpResponse& response) {
    if (request.method == "HEAD" || response.status / 100 == 1 || response.status == 204 || response.status == 304)
        return false;
    const auto length = response.header("Content-Length");
    if (!length) return false;
    bool ok = false;
    const qint64 declared = length->trimmed().toLongLong(&ok);
    return ok && response.body.size() < declared;
}

}  // namespace

void HttpRequest::setHeader(const QByteArray& name, const QByteArray& value) {
    headers.removeIf([&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

std::optional<QByteArray> HttpRequest::header(const QByteArray& name) const { return findHeader(headers, name); }

void HttpRequest::setJsonBody(const QByteArray& json) {
    setHeader("Content-Type", "application/json");
    body = json;
}

std::optional<QByteArray> HttpResponse::header(const QByteArray& name) const { return findHeader(headers, name); }

QString TransportError::description() const {
    switch (kind) {
    case Kind::Timeout: return QStringLiteral("The request timed out.");
    case Kind::Cancelled: return QStringLiteral("The request was cancelled.");
    case Kind::TooLarge: return QStringLiteral("The answer was too large.");
    case Kind::Other: break;
    }
    return message.isEmpty() ? QStringLiteral("The network request failed.") : message;
}

HttpSession& HttpSession::shared() {
    static auto* session = [] {
        auto* made = new HttpSession;
        // Qt runs the connections on a thread of its own. It has to stop while
        // the application object is still whole: a late socket event there (a
        // server closing a kept-alive connection) would otherwise reach an
        // application half torn down and crash the quitting process.
        qAddPostRoutine([] { shared().close(); });
        return made;
    }();
    return *session;
}

void HttpSession::close() {
    delete manager_;
    manager_ = nullptr;
}

HttpSession::HttpSession() : manager_(new QNetworkAccessManager) {
    manager_->setAutoDeleteReplies(false);
    manager_->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

HttpSession::~HttpSession() { delete manager_; }

QCoro::Task<HttpResult> HttpSession::send(HttpRequest request) {
    // (After close() nothing is sent either.)
    if (request.cancel.isCancelled() || !manager_)
        co_return std::unexpected(TransportError{TransportError::Kind::Cancelled, QNetworkReply::OperationCanceledError, {}});

    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto& [name, value] : request.headers) req.setRawHeader(name, value);
    // Answers come as they are, so the size limit counts the bytes kept. Qt
    // would unpack a compressed answer itself, stop at a safety limit of its
    // own and hand the rest on still packed.
    req.setRawHeader("Accept-Encoding", "identity");

    QNetworkReply* reply = nullptr;
    if (request.body)
        reply = manager_->sendCustomRequest(req, request.method, *request.body);
    else
        reply = manager_->sendCustomRequest(req, request.method);
    QPointer<QNetworkReply> guard(reply);

    bool timedOut = false;
    bool tooLarge = false;
    bool packed = false;
    // A redirect that is not followed: its status becomes the answer.
    std::optional<int> refusedRedirect;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&refusedRedirect, &request, guard](const QUrl& target) {
        if (!guard) return;
        if (mayFollow(request, target)) {
            Q_EMIT guard->redirectAllowed();
            return;
        }
        refusedRedirect = guard->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        guard->abort();
    });
    // An answer packed though it was asked for as is cannot be read (the
    // body of a redirect is never read).
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&packed, guard] {
        if (!guard || packed || !isPacked(guard->rawHeader("Content-Encoding"))) return;
        if (guard->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() / 100 == 3) return;
        packed = true;
        guard->abort();
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, [&timedOut, guard] {
        timedOut = true;
        if (guard) guard->abort();
    });
    timer.start(std::max(1, int(request.timeoutSeconds * 1000.0)));

    // The body is taken as it arrives and counted here, with a bounded read
    // buffer, so an answer without a declared length (chunked) is cut off as
    // soon as it passes the limit instead of being buffered whole first.
    const qint64 maxBytes = maxBodyBytes_;
    QByteArray body;
    reply->setReadBufferSize(readBufferBytes);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&tooLarge, &body, guard, maxBytes] {
        if (!guard || tooLarge) return;
        body.append(guard->read(std::max<qint64>(0, maxBytes + 1 - body.size())));
        if (body.size() > maxBytes) {
            tooLarge = true;
            body = QByteArray();
            guard->abort();
        }
    });
    // Aborting emits the reply's finished signal at once, which would resume
    // this coroutine (and whoever awaits it) inside the canceller's call.
    // Abort on the next turn of the event loop instead.
    const auto cancelId = request.cancel.onCancel([guard] {
        if (guard) QMetaObject::invokeMethod(guard, &QNetworkReply::abort, Qt::QueuedConnection);
    });

    if (!reply->isFinished()) co_await untilSignal(reply, &QNetworkReply::finished);
    timer.stop();
    request.cancel.removeCallback(cancelId);

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply, [](QNetworkReply* r) { r->deleteLater(); });

    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (timedOut)
        co_return std::unexpected(TransportError{TransportError::Kind::Timeout, QNetworkReply::TimeoutError, QStringLiteral("timed out")});
    if (tooLarge)
        co_return std::unexpected(TransportError{TransportError::Kind::TooLarge, QNetworkReply::UnknownContentError, QStringLiteral("answer too large")});
    if (request.cancel.isCancelled())
        co_return std::unexpected(TransportError{TransportError::Kind::Cancelled, QNetworkReply::OperationCanceledError, QStringLiteral("cancelled")});
    if (refusedRedirect) {
        HttpResponse response;
        response.status = *refusedRedirect > 0 ? *refusedRedirect : 300;
        co_return response;
    }
    if (packed || isPacked(reply->rawHeader("Content-Encoding")))
        co_return std::unexpected(TransportError{TransportError::Kind::Other, QNetworkReply::UnknownContentError,
                                                 QStringLiteral("the answer came compressed though it was asked for as is")});

    if (!statusAttr.isValid()) {
        if (reply->error() != QNetworkReply::NoError)
            co_return std::unexpected(TransportError{TransportError::Kind::Other, reply->error(), reply->errorString()});
        HttpResponse response;
        response.status = -1;
        co_return response;
    }

    if (isTransportFailure(reply->error(), statusAttr.toInt()))
        co_return std::unexpected(TransportError{TransportError::Kind::Other, reply->error(), reply->errorString()});

    HttpResponse response;
    response.status = statusAttr.toInt();
    body.append(reply->read(std::max<qint64>(0, maxBytes + 1 - body.size())));
    response.body = std::move(body);
    if (response.body.size() > maxBytes || reply->bytesAvailable() > 0)
        co_return std::unexpected(TransportError{TransportError::Kind::TooLarge, QNetworkReply::UnknownContentError, QStringLiteral("answer too large")});
    for (const auto& pair : reply->rawHeaderPairs()) response.headers.append({pair.first, pair.second});
    // Qt can finish a reply whose connection was reset mid-body without an
    // error; a body shorter than its declared length is such a reply.
    if (isShortOfItsLength(request, response))
        co_return std::unexpected(TransportError{TransportError::Kind::Other, QNetworkReply::RemoteHostClosedError,
                                                 QStringLiteral("the answer was cut off")});
    co_return response;
}

}  // namespace corvane
