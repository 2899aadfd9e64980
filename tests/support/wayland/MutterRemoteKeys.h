#pragma once

// A keyboard of its own on GNOME Shell: a remote desktop session of Mutter's
// own (org.gnome.Mutter.RemoteDesktop on the session bus, which asks the user
// nothing), started without a screen cast. Mutter offers it only while
// PipeWire runs in the session, and only the connection that created the
// session may use it. Keys are given as X keysyms.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QString>

namespace corvane::test {

class MutterRemoteKeys {
public:
    // False when Mutter does not answer, or refuses to start a session.
    bool start() {
        QDBusMessage create = QDBusMessage::createMethodCall(service(), QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                                                             QStringLiteral("org.gnome.Mutter.RemoteDesktop"),
                                                             QStringLiteral("CreateSession"));
        const QDBusMessage created = QDBusConnection::sessionBus().call(create, QDBus::Block, 5000);
        if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty()) return false;
        session_ = created.arguments().constFirst().value<QDBusObjectPath>().path();
        started_ = !session_.isEmpty() && call(QStringLiteral("Start"), {});
        return started_;
    }
    bool isStarted() const { return started_; }

    bool key(quint32 keysym, bool down) {
        return started_ && call(QStringLiteral("NotifyKeyboardKeysym"), {QVariant::fromValue(keysym), down});
    }

private:
    static QString service() { return QStringLiteral("org.gnome.Mutter.RemoteDesktop"); }
    bool call(const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(service(), session_,
                                                              QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"), method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }

    QString session_;
    bool started_ = false;
};

}  // namespace corvane::test
