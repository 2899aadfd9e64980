/*
 * Tells whether this process runs on an X server with XTest, reads and sets the desktop's
 * accessibility switch over the session bus, and starts a settings program. The functions keep no
 * state between calls, so each answer reflects the moment of asking. The two switch functions
 * block for up to a second, and the read reports a failed call as false.
 */
#include "platform/AccessibilityTrust.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "core/Log.h"

namespace corvane::platform {
namespace {

const Log& log() {
    static const Log instance("permission");
    return instance;
}

const QString statusService = QStringLiteral("org.a11y.Bus");
const QString statusPath = QStringLiteral("/org/a11y/bus");
const QString statusInterface = QStringLiteral("org.a11y.Status");

xcb_connection_t* xConnection() {
    // Without an application object, or on another Qt platform such as Wayland, there is no X
    // connection to ask, and isTrusted() answers false.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

bool AccessibilityTrust::isTrusted() {
    xcb_connection_t* connection = xConnection();
    if (!connection) return false;
    // The reply belongs to xcb's extension cache and must not be freed. The first query may cost a
    // round trip to the server; later ones are answered from the cache.
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection, &xcb_test_id);
    return xtest && xtest->present;
}

bool AccessibilityTrust::isDesktopAccessibilityEnabled() {
    QDBusMessage call = QDBusMessage::createMethodCall(statusService, statusPath,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << statusInterface << QStringLiteral("IsEnabled");
    const QDBusReply<QDBusVariant> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 1000);
    // An error or a timeout reads as switched off, so false does not prove that the switch is off.
    if (!reply.isValid()) return false;
    // Properties.Get wraps its value, so there are two layers to open: the D-Bus variant and the
    // QVariant inside it.
    return reply.value().variant().toBool();
}

bool AccessibilityTrust::enableDesktopAccessibility() {
    QDBusMessage call = QDBusMessage::createMethodCall(statusService, statusPath,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Set"));
    // Set expects a variant as its third argument. A bare `true` would go out as a plain boolean
    // and not match the method's signature.
    call << statusInterface << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 1000);
    // Set returns no value, so the kind of message is the whole answer: an error or a timeout
    // arrives as an ErrorMessage.
    const bool ok = reply.type() == QDBusMessage::ReplyMessage;
    log().info(QStringLiteral("Desktop accessibility switched on by the user (ok=%1)").arg(ok ? 1 : 0));
    return ok;
}

bool AccessibilityTrust::openDesktopAccessibilitySettings() {
    struct Candidate {
        const char* program;
        QStringList arguments;
    };
    // Tried in this order, and the first one that starts ends the search, so with several desktops
    // installed the earlier entry wins.
    const Candidate candidates[] = {
        {"gnome-control-center", {QStringLiteral("universal-access")}},
        {"systemsettings", {QStringLiteral("kcm_access")}},
        {"xfce4-accessibility-settings", {}},
        {"mate-at-properties", {}},
    };
    for (const Candidate& candidate : candidates) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(candidate.program));
        if (path.isEmpty()) continue;
        // Started detached, so the settings window outlives this application. If a program is
        // found but does not start, the next candidate gets its turn.
        if (QProcess::startDetached(path, candidate.arguments)) return true;
    }
    return false;
}

}  // namespace corvane::platform
