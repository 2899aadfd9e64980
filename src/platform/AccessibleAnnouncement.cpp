/*
 * Builds an AT-SPI announcement signal for a widget and sends it over the connection that Qt's
 * accessibility bridge has already opened. The checks run from cheap to specific: arguments,
 * active accessibility, a valid interface, a connected bus. The first that fails returns false
 * with nothing sent.
 */
#include "platform/AccessibleAnnouncement.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>

namespace corvane::platform {
namespace {
// The accessibility bridge's own connection to the AT-SPI bus, and the path
// under which it publishes each accessible object.
const QString bridgeConnection = QStringLiteral("a11y");
const QString objectPathPrefix = QStringLiteral("/org/a11y/atspi/accessible/");
constexpr int politeLive = 1;  // ATSPI_LIVE_POLITE
}  // namespace

bool postAccessibleAnnouncement(QObject* source, const QString& text) {
    if (!source || text.isEmpty() || !QAccessible::isActive()) return false;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(source);
    if (!iface || !iface->isValid()) return false;
    // This looks up an existing connection by its name and does not open one. If the bridge has
    // not registered it, the object is simply not connected.
    QDBusConnection bus(bridgeConnection);
    if (!bus.isConnected()) return false;
    // The id must be the one the bridge uses for this object, so that the receiver can trace the
    // event to its source. An id of 42 gives /org/a11y/atspi/accessible/42.
    const QString path = objectPathPrefix + QString::number(QAccessible::uniqueId(iface));
    QDBusMessage signal =
        QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("Announcement"));
    // The order and types follow the AT-SPI event layout: a detail string, two integers, a variant
    // and a property map. The first integer carries the politeness, the variant the text to speak.
    signal << QString() << politeLive << 0 << QVariant::fromValue(QDBusVariant(text)) << QVariantMap();
    // A signal has no reply: true means it was handed to the connection, not that anything was
    // spoken.
    return bus.send(signal);
}

}  // namespace corvane::platform
