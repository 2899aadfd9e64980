#pragma once

// A screen reader's announcements, heard in a test on a connection of its own
// to the accessibility bus.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>

#include <functional>

#include "EventWaits.h"

namespace corvane::test {

// The bus takes a listener's subscription in its own time: one announcement
// sent on `bus` and heard (`heard` says whether a text has come) proves the
// subscription is in place before anything is announced.
inline bool announcementsReachListener(QDBusConnection& bus, const std::function<bool(const QString&)>& heard) {
    const QString probeText = QStringLiteral("listening");
    QDBusMessage probe = QDBusMessage::createSignal(QStringLiteral("/org/a11y/atspi/accessible/root"),
                                                    QStringLiteral("org.a11y.atspi.Event.Object"),
                                                    QStringLiteral("Announcement"));
    probe << QString() << 1 << 0 << QVariant::fromValue(QDBusVariant(probeText)) << QVariantMap();
    return bus.send(probe) && waitUntil([&] { return heard(probeText); });
}

}  // namespace corvane::test
