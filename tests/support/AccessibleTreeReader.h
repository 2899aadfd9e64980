#pragma once

// This process's own accessible tree as a screen reader sees it over the
// AT-SPI bus: every showing object with its role, name and the states a
// screen reader speaks. The walk runs on a thread of its own while the event
// loop answers the bus on the calling one.

#include <QList>
#include <QString>

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QPointer>
#include <QWidget>

#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include <atomic>
#include <optional>
#include <thread>
#include <unistd.h>

#include "QtTestSupport.h"
#include "platform/AccessibilityElement.h"
#include "platform/AtspiSession.h"

namespace corvane::test {

// Qt publishes its widgets on the accessibility bus only while something asks
// for them; a test that reads them is that something. Include this header
// before any QApplication exists.
inline const bool accessibleBridgeOn = qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");

struct AccessibleNode {
    QString role;
    QString name;
    QString description;
    bool checked = false;
    bool pressed = false;
    bool selected = false;
    bool focused = false;
    bool enabled = true;
    bool showing = false;
    bool expandable = false;
    bool expanded = false;
};

inline QList<AccessibleNode> readAccessibleTree(int budget = 4000) {
    QList<AccessibleNode> nodes;
    std::atomic<bool> done = false;
    std::thread reader([&] {
        if (platform::AtspiSession::ensure()) {
            platform::AtspiSession::setCallTimeout(3000);
            const auto app = platform::AccessibilityElement::applicationOfProcess(getpid());
            if (app)
                app.findDescendant(
                    [&](const platform::AccessibilityElement& e) {
                        AccessibleNode node;
                        node.role = e.roleName().value_or(QString());
                        node.name = e.name().value_or(QString());
                        node.description = e.description().value_or(QString());
                        node.checked = e.hasState(ATSPI_STATE_CHECKED);
                        node.pressed = e.hasState(ATSPI_STATE_PRESSED);
                        node.selected = e.hasState(ATSPI_STATE_SELECTED);
                        node.focused = e.hasState(ATSPI_STATE_FOCUSED);
                        node.enabled = e.hasState(ATSPI_STATE_ENABLED);
                        node.showing = e.hasState(ATSPI_STATE_SHOWING);
                        node.expandable = e.hasState(ATSPI_STATE_EXPANDABLE);
                        node.expanded = e.hasState(ATSPI_STATE_EXPANDED);
                        nodes.append(node);
                        return false;
                    },
                    budget);
        }
        done = true;
    });
    waitUntil([&] { return done.load(); }, 120000);
    reader.join();
    return nodes;
}

// The roles of the children of the first showing object with `role` and
// `name`, hidden ones included; nullopt when there is no such object.
inline std::optional<QStringList> childRolesOf(const QString& role, const QString& name) {
    std::optional<QStringList> roles;
    std::atomic<bool> done = false;
    std::thread reader([&] {
        if (platform::AtspiSession::ensure()) {
            platform::AtspiSession::setCallTimeout(3000);
            const auto app = platform::AccessibilityElement::applicationOfProcess(getpid());
            int budget = 4000;
            const auto found = app ? app.findDescendant(
                                         [&](const platform::AccessibilityElement& e) {
                                             return e.roleName().value_or(QString()) == role &&
                                                    e.name().value_or(QString()) == name;
                                         },
                                         budget)
                                   : platform::AccessibilityElement();
            if (found) {
                roles.emplace();
                for (const auto& child : found.children().value_or(QList<platform::AccessibilityElement>()))
                    roles->append(child.roleName().value_or(QString()));
            }
        }
        done = true;
    });
    waitUntil([&] { return done.load(); }, 120000);
    reader.join();
    return roles;
}

// The objects a screen reader hears gain the focus: every report on the
// accessibility bus of an object becoming focused, from construction on,
// heard on a connection of its own (so the tree readers' connection is left
// alone) and turned back into this process's accessible objects.
class FocusGainLog {
public:
    struct Gain {
        QPointer<QObject> object;
        QString name;
    };

    FocusGainLog() {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            u"org.a11y.Bus"_qs, u"/org/a11y/bus"_qs, u"org.a11y.Bus"_qs, u"GetAddress"_qs));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
        const QByteArray address = reply.arguments().constFirst().toString().toUtf8();
        DBusError error;
        dbus_error_init(&error);
        bus_ = dbus_connection_open_private(address.constData(), &error);
        if (bus_ && dbus_bus_register(bus_, &error))
            dbus_bus_add_match(bus_, "type='signal',interface='org.a11y.atspi.Event.Object',member='StateChanged'",
                               &error);
        // Applications send only the reports someone told the registry of.
        if (!dbus_error_is_set(&error)) {
            DBusMessage* call = dbus_message_new_method_call("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                                             "org.a11y.atspi.Registry", "RegisterEvent");
            const char* event = "object:state-changed:focused";
            dbus_message_append_args(call, DBUS_TYPE_STRING, &event, DBUS_TYPE_INVALID);
            if (DBusMessage* done = dbus_connection_send_with_reply_and_block(bus_, call, 5000, &error))
                dbus_message_unref(done);
            dbus_message_unref(call);
        }
        if (dbus_error_is_set(&error)) {
            dbus_error_free(&error);
            close();
        }
    }
    ~FocusGainLog() { close(); }
    FocusGainLog(const FocusGainLog&) = delete;
    FocusGainLog& operator=(const FocusGainLog&) = delete;

    bool listening() const { return bus_ != nullptr; }

    // Each object of this process that gained the focus so far, in the order
    // reported, with the name it has now.
    QList<Gain> gained() {
        if (!bus_) return {};
        dbus_connection_read_write(bus_, 0);
        while (DBusMessage* message = dbus_connection_pop_message(bus_)) {
            const char* detail = nullptr;
            dbus_int32_t detail1 = 0;
            if (dbus_message_is_signal(message, "org.a11y.atspi.Event.Object", "StateChanged") &&
                dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &detail, DBUS_TYPE_INT32, &detail1,
                                      DBUS_TYPE_INVALID) &&
                qstrcmp(detail, "focused") == 0 && detail1 == 1)
                paths_ << QString::fromUtf8(dbus_message_get_path(message));
            dbus_message_unref(message);
            dbus_connection_read_write(bus_, 0);
        }
        QList<Gain> gains;
        const QString prefix = u"/org/a11y/atspi/accessible/"_qs;
        for (const QString& path : paths_) {
            bool number = false;
            const uint id = path.mid(prefix.size()).toUInt(&number);
            QAccessibleInterface* iface = path.startsWith(prefix) && number ? QAccessible::accessibleInterface(id) : nullptr;
            if (iface && iface->isValid()) gains.append({iface->object(), iface->text(QAccessible::Name)});
        }
        return gains;
    }

    // Gives `widget` the focus as Tab would and waits until the focus is
    // heard on it: the number of gains heard by then, nullopt if it never
    // is. Applications learn of a new listener on their own time, so the
    // focus is given again until it is heard.
    std::optional<qsizetype> focusAndHear(QWidget* widget) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (widget->hasFocus()) widget->clearFocus();
            widget->setFocus(Qt::TabFocusReason);
            qsizetype count = 0;
            if (waitUntil([&] {
                    const QList<Gain> gains = gained();
                    count = gains.size();
                    return !gains.isEmpty() && gains.constLast().object == widget;
                }, 1000))
                return count;
        }
        return std::nullopt;
    }

private:
    void close() {
        if (!bus_) return;
        dbus_connection_close(bus_);
        dbus_connection_unref(bus_);
        bus_ = nullptr;
    }

    DBusConnection* bus_ = nullptr;
    QStringList paths_;
};

inline QList<AccessibleNode> focusedNodes(const QList<AccessibleNode>& nodes) {
    QList<AccessibleNode> focused;
    for (const AccessibleNode& node : nodes)
        if (node.focused) focused.append(node);
    return focused;
}

inline const AccessibleNode* findNode(const QList<AccessibleNode>& nodes, const QString& role, const QString& name) {
    for (const AccessibleNode& node : nodes)
        if (node.role == role && node.name == name) return &node;
    return nullptr;
}

// Reads the tree until the object with `role` and `name` is heard as
// focused; `nodes` holds the last read, to show when it never is.
inline bool waitUntilFocused(QList<AccessibleNode>& nodes, const QString& role, const QString& name,
                             int timeoutMs = 20000) {
    return waitUntil([&] {
        nodes = readAccessibleTree();
        const AccessibleNode* node = findNode(nodes, role, name);
        return node && node->focused;
    }, timeoutMs);
}

inline QString describeTree(const QList<AccessibleNode>& nodes) {
    QString out;
    for (const AccessibleNode& node : nodes)
        out += QStringLiteral("  %1 \"%2\"%3%4\n")
                   .arg(node.role, node.name, node.checked ? QStringLiteral(" checked") : QString(),
                        node.focused ? QStringLiteral(" focused") : QString());
    return out;
}

}  // namespace corvane::test
