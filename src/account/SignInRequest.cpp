/*
 * Posts JSON to a sign-in path and sorts the result into one of four outcomes, which failure()
 * turns into the calling client's own error type. It also supplies the shared logger and the body
 * text for errors.
 */
#include "account/SignInRequest.h"

#include <QStringDecoder>
#include <QUrl>

#include "core/BuildConfig.h"

namespace corvane {

using namespace Qt::StringLiterals;

QCoro::Task<SignInRequest> SignInRequest::post(QString path, QByteArray jsonBody) {
    SignInRequest result;
    const QString base = BuildConfig::serviceBaseUrl();
    const QUrl url(base + path, QUrl::StrictMode);
    // A URL without a host is refused here, before anything is sent.
    if (base.isEmpty() || !url.isValid() || url.host().isEmpty()) {
        result.outcome = Outcome::invalidEndpoint;
        co_return result;
    }
    HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.setJsonBody(jsonBody);
    request.timeoutSeconds = 15.0;
    auto sending = HttpSession::shared().send(std::move(request));
    const auto answer = co_await std::move(sending);
    if (!answer) {
        result.outcome = Outcome::transport;
        result.transport = answer.error();
        co_return result;
    }
    // Only a negative status is turned away: a 500 still counts as answered, so the caller must
    // check response.status itself.
    if (answer->status < 0) {
        result.outcome = Outcome::invalidResponse;
        co_return result;
    }
    result.outcome = Outcome::answered;
    result.response = *answer;
    co_return result;
}

const Log& SignInRequest::log() {
    static const Log logger("auth");
    return logger;
}

void SignInRequest::logRefusal(const char* what) const {
    log().error(u"%1 POST failed status=%2 bodyLength=%3"_s.arg(QLatin1String(what)).arg(response.status).arg(response.body.size()));
}

QString SignInRequest::bodyText(const QByteArray& body) {
    // Stateless makes a body cut off in mid-character an error too. An empty body is no error and
    // gives an empty string.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError()) return u"<empty>"_s;
    return text;
}

}  // namespace corvane
