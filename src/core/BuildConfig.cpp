/*
 * Supplies the build's settings, letting environment variables override the two base URLs and the
 * update feed. These addresses must pass isAcceptableServiceUrl() or they come back empty; the
 * other values are returned as built in. addressProblems() runs the same check on the base URLs to
 * explain an empty one. Nothing is cached, so the environment is read at each call.
 */
#include "core/BuildConfig.h"

#include <QHostAddress>

#include "core/BuildConfigValues.h"

namespace corvane::BuildConfig {
namespace {

// A refused override gives an empty result, not the built-in address. Trimming comes before the
// slashes are chopped because a trailing blank would hide them: "/v1// " ends as "/v1".
QString checkedBase(const char* envName, const char* builtIn) {
    QString text = qEnvironmentVariable(envName);
    if (text.isEmpty()) text = QString::fromUtf8(builtIn);
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('/'))) text.chop(1);
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !isAcceptableServiceUrl(url)) return {};
    return text;
}

QString problemWith(const char* envName, const char* builtIn, const QString& what) {
    if (!checkedBase(envName, builtIn).isEmpty()) return {};
    // Decides which setting to blame: the variable if it holds text, otherwise the address built
    // in.
    if (!qEnvironmentVariable(envName).trimmed().isEmpty())
        return QStringLiteral("%1 is not a usable address: only https addresses are accepted, or http to this "
                              "computer. Quillory cannot reach its %2 until it is changed.")
            .arg(QString::fromLatin1(envName), what);
    return QStringLiteral("This copy of Quillory was built without a usable %1 address (only https addresses are "
                          "accepted). Quillory cannot reach its %1.")
        .arg(what);
}

}  // namespace

QString version() { return QStringLiteral(QUILLORY_VERSION_STRING); }

QString serviceBaseUrl() { return checkedBase("QUILLORY_SERVICE_URL", QUILLORY_CFG_SERVICE_URL); }
QString authBaseUrl() { return checkedBase("QUILLORY_AUTH_URL", QUILLORY_CFG_AUTH_URL); }

QString publishableKey() { return QStringLiteral(QUILLORY_CFG_PUBLISHABLE_KEY); }
QString supportEmail() { return QStringLiteral(QUILLORY_CFG_SUPPORT_EMAIL); }
QString linkScheme() { return QStringLiteral(QUILLORY_CFG_LINK_SCHEME); }
QString linkCallbackHost() { return QStringLiteral(QUILLORY_CFG_LINK_CALLBACK); }
// Both values are trimmed before the choice, so a variable of blanks leaves the built-in feed in
// force. A refused address turns update checks off, just as an empty one does, and
// addressProblems() does not report it.
QString updateFeedUrl() {
    const QString feed = QString::fromUtf8(QUILLORY_CFG_UPDATE_FEED).trimmed();
    const QString env = qEnvironmentVariable("QUILLORY_UPDATE_FEED").trimmed();
    const QString text = env.isEmpty() ? feed : env;
    if (text.isEmpty()) return {};
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && isAcceptableServiceUrl(url) ? text : QString();
}

QStringList addressProblems() {
    QStringList problems;
    for (const QString& p : {problemWith("QUILLORY_SERVICE_URL", QUILLORY_CFG_SERVICE_URL, QStringLiteral("service")),
                             problemWith("QUILLORY_AUTH_URL", QUILLORY_CFG_AUTH_URL, QStringLiteral("sign-in service"))})
        if (!p.isEmpty()) problems.append(p);
    return problems;
}

bool isAcceptableServiceUrl(const QUrl& url) {
    if (url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("http")) return false;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost")) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

}  // namespace corvane::BuildConfig
