/*
 * Reads names, descriptions, attributes, children, parents and roles of many accessible objects
 * through libdbus. connect() finds the bus address and opens a private connection; until it has
 * succeeded, the batch readers return lists of empty results. labels(), parents() and roles()
 * build method calls, hand them to Connection::exchange() and decode the replies by position:
 * reply i belongs to call i, and a missing reply stays as a null entry so that later ones do not
 * shift. exchange() consumes the calls, while Replies owns the answers until the reader has copied
 * their values out. The caller's Batch carries the timeout and the silent buses from one batch to
 * the next.
 */
#include "platform/AccessibilityTreeReader.h"

#include <dbus/dbus.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

#include <mutex>

#include "core/Log.h"
#include "platform/X11Connection.h"

namespace corvane::platform {
namespace {

const Log& log() {
    static const Log instance("accessibility");
    return instance;
}

constexpr char accessibleInterface[] = "org.a11y.atspi.Accessible";
constexpr char propertiesInterface[] = "org.freedesktop.DBus.Properties";

// Where the accessibility bus is published, in the order the toolkits look:
// the environment, the root window, then the session bus's launcher.
QByteArray busAddress() {
    const QByteArray fromEnvironment = qgetenv("AT_SPI_BUS_ADDRESS");
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    // The root window can only be asked on an X connection; without one the search goes straight
    // on to the session bus.
    if (X11Connection::isAvailable()) {
        const auto published = X11Connection::property(X11Connection::rootWindow(), X11Connection::atom("AT_SPI_BUS"),
                                                       XCB_ATOM_STRING, 4096);
        if (published && !published->isEmpty()) return *published;
    }
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    // Blocks the calling thread for up to 2 seconds. An error or a timeout gives an empty address,
    // which connect() treats as no bus.
    const QDBusReply<QString> reply = QDBusConnection::sessionBus().call(ask, QDBus::Block, 2000);
    return reply.isValid() ? reply.value().toUtf8() : QByteArray();
}

DBusMessage* newCall(const AccessibleAddress& element, const char* interface, const char* method) {
    const QByteArray bus = element.busName.toUtf8();
    const QByteArray path = element.path.toUtf8();
    // Addresses come from other applications' answers: only well-formed ones
    // become messages (libdbus aborts on a malformed name).
    if (!dbus_validate_bus_name(bus.constData(), nullptr) || !dbus_validate_path(path.constData(), nullptr))
        return nullptr;
    // The caller owns the new message. The readers pass it to exchange(), which releases it
    // whether or not it was sent.
    return dbus_message_new_method_call(bus.constData(), path.constData(), interface, method);
}

DBusMessage* propertyCall(const AccessibleAddress& element, const char* property) {
    DBusMessage* message = newCall(element, propertiesInterface, "Get");
    if (!message) return nullptr;
    // libdbus takes the address of a char pointer for a string argument, so the array constant
    // needs a pointer variable of its own. Get expects the interface first, then the property
    // name.
    const char* interface = accessibleInterface;
    dbus_message_append_args(message, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
    return message;
}

// Readers of one reply's body; none when it is not what was asked for.
std::optional<QString> stringAt(DBusMessageIter* it) {
    // Object paths are accepted as well as strings because the second field of a reference is a
    // path; both are read as a char pointer.
    if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_STRING &&
        dbus_message_iter_get_arg_type(it) != DBUS_TYPE_OBJECT_PATH)
        return std::nullopt;
    const char* value = nullptr;
    // The pointer refers to memory inside the message. The QString made from it is a copy, so it
    // stays valid after Replies has released the message.
    dbus_message_iter_get_basic(it, &value);
    return QString::fromUtf8(value);
}

// A variant's content (a property's value).
bool enterVariant(DBusMessage* reply, DBusMessageIter* outer, DBusMessageIter* inner) {
    // Init fails on a reply without arguments, so an empty body ends here too. On success `inner`
    // stands on the value inside the variant, and `outer` must belong to the caller because
    // `inner` was derived from it.
    if (!dbus_message_iter_init(reply, outer) || dbus_message_iter_get_arg_type(outer) != DBUS_TYPE_VARIANT)
        return false;
    dbus_message_iter_recurse(outer, inner);
    return true;
}

std::optional<QString> stringProperty(DBusMessage* reply) {
    DBusMessageIter outer, inner;
    if (!reply || !enterVariant(reply, &outer, &inner)) return std::nullopt;
    return stringAt(&inner);
}

// A reference, (so): the application's bus name and the object's path.
std::optional<AccessibleAddress> referenceAt(DBusMessageIter* it) {
    if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_STRUCT) return std::nullopt;
    DBusMessageIter field;
    dbus_message_iter_recurse(it, &field);
    const auto bus = stringAt(&field);
    // Moving on fails when the struct has no second field, so a reference is complete or none,
    // never a bus name without a path.
    if (!bus || !dbus_message_iter_next(&field)) return std::nullopt;
    const auto path = stringAt(&field);
    if (!path) return std::nullopt;
    return AccessibleAddress{*bus, *path};
}

std::optional<QList<AccessibleAddress>> references(DBusMessage* reply) {
    DBusMessageIter body, item;
    if (!reply || !dbus_message_iter_init(reply, &body) || dbus_message_iter_get_arg_type(&body) != DBUS_TYPE_ARRAY)
        return std::nullopt;
    QList<AccessibleAddress> out;
    dbus_message_iter_recurse(&body, &item);
    while (dbus_message_iter_get_arg_type(&item) != DBUS_TYPE_INVALID) {
        const auto reference = referenceAt(&item);
        // One malformed entry discards the whole list, so that a caller never takes part of the
        // children for all of them. Null references are valid answers and are merely left out:
        // three entries with one null give a list of two.
        if (!reference) return std::nullopt;
        if (!reference->isNull()) out.append(*reference);
        dbus_message_iter_next(&item);
    }
    return out;
}

std::optional<QHash<QString, QString>> stringMap(DBusMessage* reply) {
    DBusMessageIter body, entry;
    if (!reply || !dbus_message_iter_init(reply, &body) || dbus_message_iter_get_arg_type(&body) != DBUS_TYPE_ARRAY)
        return std::nullopt;
    // An empty dictionary ends the loop at once and yields an empty map, which callers can tell
    // from none, the result of a missing reply.
    QHash<QString, QString> out;
    dbus_message_iter_recurse(&body, &entry);
    while (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter pair;
        dbus_message_iter_recurse(&entry, &pair);
        const auto key = stringAt(&pair);
        // A key without a value, or one that is not a string, discards the whole map. If a key
        // comes twice, the later value replaces the earlier one.
        if (!key || !dbus_message_iter_next(&pair)) return std::nullopt;
        const auto value = stringAt(&pair);
        if (!value) return std::nullopt;
        out.insert(*key, *value);
        dbus_message_iter_next(&entry);
    }
    return out;
}

// Replies are owned by the caller's list and freed with it.
struct Replies {
    QList<DBusMessage*> messages;
    ~Replies() {
        for (DBusMessage* message : messages)
            if (message) dbus_message_unref(message);
    }
    // Null when call i got no usable reply, so callers check before decoding.
    DBusMessage* at(qsizetype i) const { return messages.at(i); }
};

}  // namespace

struct AccessibilityTreeReader::Connection {
    DBusConnection* bus = nullptr;
    // Held for the whole exchange, waits included, so one batch cannot pop or wait for messages
    // while another is using the connection.
    std::mutex mutex;

    // Sends every call, then waits for each answer. A call that could not be
    // made, failed, or was not answered in time has no reply; the bus of one
    // not answered in time goes into `batch.silent`, and calls to a bus
    // already there are not made.
    void exchange(const QList<std::pair<QString, DBusMessage*>>& calls, AccessibilityTreeReader::Batch& batch,
                  Replies& replies) {
        std::lock_guard lock(mutex);
        // Runs parallel to `calls`: an entry stays null when the message could not be built, its
        // bus was already silent, or libdbus could not send because the connection is gone.
        QList<DBusPendingCall*> pending(calls.size(), nullptr);
        for (qsizetype i = 0; i < calls.size(); ++i) {
            DBusMessage* message = calls[i].second;
            if (!message) continue;
            // During this loop `silent` holds what earlier batches found, since this batch adds to
            // it only while waiting below.
            if (!batch.silent.contains(calls[i].first))
                dbus_connection_send_with_reply(bus, message, &pending[i], batch.timeoutMs);
            // Sending takes a reference of its own, so the caller's reference is dropped here for
            // sent and skipped messages alike.
            dbus_message_unref(message);
        }
        // Pushes the queued calls out before the first wait, so that the targets work on them at
        // the same time and their timeouts overlap.
        dbus_connection_flush(bus);
        // Sized to the number of calls before any answer is read, so that at(i) is valid for every
        // call even when nothing came back.
        replies.messages.fill(nullptr, calls.size());
        for (qsizetype i = 0; i < calls.size(); ++i) {
            if (!pending[i]) continue;
            // Once one call to a bus ran out of time, the others sent to it
            // with it had as long: they are given up without another wait.
            if (batch.silent.contains(calls[i].first) && !dbus_pending_call_get_completed(pending[i])) {
                // With a 400 ms timeout and four calls to a hung application, the first wait takes
                // about 400 ms and the other three end here. A call that was answered meanwhile
                // counts as completed and its reply is still used below.
                dbus_pending_call_cancel(pending[i]);
                dbus_pending_call_unref(pending[i]);
                continue;
            }
            // Returns at once if the reply has already arrived; otherwise it ends at the latest
            // when the call's timeout makes libdbus supply an error reply.
            dbus_pending_call_block(pending[i]);
            DBusMessage* reply = dbus_pending_call_steal_reply(pending[i]);
            dbus_pending_call_unref(pending[i]);
            if (!reply) continue;
            if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR) {
                // Other errors, such as an unknown method or object, are answers: the bus stays
                // out of `silent` and its remaining calls are still waited for.
                if (dbus_message_is_error(reply, DBUS_ERROR_NO_REPLY) || dbus_message_is_error(reply, DBUS_ERROR_TIMEOUT))
                    batch.silent.insert(calls[i].first);
                dbus_message_unref(reply);
                continue;
            }
            replies.messages[i] = reply;
        }
        // Nothing else is read on this connection: drop what the bus sent
        // unasked (its greeting signals).
        while (DBusMessage* unasked = dbus_connection_pop_message(bus)) dbus_message_unref(unasked);
    }
};

AccessibilityTreeReader& AccessibilityTreeReader::shared() {
    static AccessibilityTreeReader instance;
    return instance;
}

AccessibilityTreeReader::~AccessibilityTreeReader() {
    if (!connection_) return;
    // libdbus requires a private connection to be closed before its last reference is dropped.
    dbus_connection_close(connection_->bus);
    dbus_connection_unref(connection_->bus);
    delete connection_;
}

bool AccessibilityTreeReader::connect() {
    // The first outcome stands for the life of the process: after a failure the search is not
    // repeated, and later calls return false without logging again.
    if (attempted_) return connection_ != nullptr;
    attempted_ = true;
    const QByteArray address = busAddress();
    if (address.isEmpty()) {
        log().error(QStringLiteral("Accessibility bus address not found; reads of many elements are off"));
        return false;
    }
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_connection_open_private(address.constData(), &error);
    // A connection opened by address has not yet said hello to the bus. Registering does that and
    // obtains a unique name, without which the bus would not route method calls. If it fails,
    // `error` is filled in for the log below.
    if (bus && !dbus_bus_register(bus, &error)) {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        bus = nullptr;
    }
    if (!bus) {
        log().error(QStringLiteral("Accessibility bus not reachable: %1").arg(QString::fromUtf8(error.message)));
        dbus_error_free(&error);
        return false;
    }
    // Keeps libdbus from ending the process when the accessibility bus goes away.
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    // Set only after registration succeeded, so a non-null connection_ is what the batch readers
    // test for.
    connection_ = new Connection;
    connection_->bus = bus;
    return true;
}

QList<AccessibleLabels> AccessibilityTreeReader::labels(const QList<AccessibleAddress>& elements, Batch& batch) {
    // One entry per element from the start, so even an early return matches the caller's list
    // index by index.
    QList<AccessibleLabels> out(elements.size());
    if (!connection_ || elements.isEmpty()) return out;
    // Four calls per element, in this order.
    QList<std::pair<QString, DBusMessage*>> calls;
    calls.reserve(elements.size() * 4);
    for (const AccessibleAddress& element : elements) {
        // The bus name goes along with the message because exchange() needs it to group calls by
        // application, even where the message is null.
        calls.append({element.busName, propertyCall(element, "Name")});
        calls.append({element.busName, propertyCall(element, "Description")});
        calls.append({element.busName, newCall(element, accessibleInterface, "GetAttributes")});
        calls.append({element.busName, newCall(element, accessibleInterface, "GetChildren")});
    }
    Replies replies;
    connection_->exchange(calls, batch, replies);
    // Element i owns replies i*4 to i*4+3. For element 2 these are 8 (name), 9 (description), 10
    // (attributes) and 11 (children). Changing the order or number of calls above means changing
    // these offsets and the reserve.
    for (qsizetype i = 0; i < elements.size(); ++i) {
        out[i].name = stringProperty(replies.at(i * 4));
        out[i].description = stringProperty(replies.at(i * 4 + 1));
        out[i].attributes = stringMap(replies.at(i * 4 + 2));
        out[i].children = references(replies.at(i * 4 + 3));
    }
    return out;
}

QList<AccessibleAddress> AccessibilityTreeReader::parents(const QList<AccessibleAddress>& elements, Batch& batch) {
    QList<AccessibleAddress> out(elements.size());
    if (!connection_ || elements.isEmpty()) return out;
    QList<std::pair<QString, DBusMessage*>> calls;
    for (const AccessibleAddress& element : elements) calls.append({element.busName, propertyCall(element, "Parent")});
    Replies replies;
    connection_->exchange(calls, batch, replies);
    for (qsizetype i = 0; i < elements.size(); ++i) {
        DBusMessageIter outer, inner;
        // Parent is a property, so the reference arrives wrapped in a variant, unlike the plain
        // array that GetChildren returns. A failed read leaves the default, null address in place.
        if (!replies.at(i) || !enterVariant(replies.at(i), &outer, &inner)) continue;
        if (const auto parent = referenceAt(&inner); parent && !parent->isNull()) out[i] = *parent;
    }
    return out;
}

QList<std::optional<int>> AccessibilityTreeReader::roles(const QList<AccessibleAddress>& elements, Batch& batch) {
    QList<std::optional<int>> out(elements.size());
    if (!connection_ || elements.isEmpty()) return out;
    QList<std::pair<QString, DBusMessage*>> calls;
    for (const AccessibleAddress& element : elements)
        calls.append({element.busName, newCall(element, accessibleInterface, "GetRole")});
    Replies replies;
    connection_->exchange(calls, batch, replies);
    for (qsizetype i = 0; i < elements.size(); ++i) {
        DBusMessageIter body;
        // GetRole is a method, so its number stands directly in the body. The type is checked
        // first because get_basic writes whatever type the message holds into the variable it is
        // given.
        if (!replies.at(i) || !dbus_message_iter_init(replies.at(i), &body) ||
            dbus_message_iter_get_arg_type(&body) != DBUS_TYPE_UINT32)
            continue;
        dbus_uint32_t role = 0;
        dbus_message_iter_get_basic(&body, &role);
        out[i] = static_cast<int>(role);
    }
    return out;
}

}  // namespace corvane::platform
