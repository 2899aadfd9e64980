#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace corvane {

// Build settings, baked in at configure time. The two base URLs can be
// overridden with QUILLORY_SERVICE_URL and QUILLORY_AUTH_URL (tests, development).
namespace BuildConfig {

QString version();

// Base URLs as text without a trailing slash. Empty when the configured value
// is not acceptable (only https, or http to a loopback address).
QString serviceBaseUrl();
QString authBaseUrl();

QString publishableKey();
QString supportEmail();
// Scheme of sign-in links ("quillory") and the host of their callback.
QString linkScheme();
QString linkCallbackHost();
// Appcast feed; empty means update checks are off.
QString updateFeedUrl();

// True for https URLs, and for http URLs whose host is a loopback address.
bool isAcceptableServiceUrl(const QUrl& url);

// One sentence for each base URL that is not acceptable (and so left empty
// above), saying which setting is wrong and what stops working. Empty when
// both are fine.
QStringList addressProblems();

}  // namespace BuildConfig
}  // namespace corvane
