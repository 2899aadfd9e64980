/*
 * Registers one shortcut with KDE's global shortcut service over the session bus and passes its
 * press and release signals on. assign registers the action, sets its keys, checks which keys the
 * service granted, and then subscribes through listen. The calls block, and the signals come from
 * an object whose path the service supplies. The subscription is made once and kept across later
 * assignments.
 */
#include "platform/KdeGlobalShortcut.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QVariant>

#include "core/Log.h"

namespace corvane::platform {
namespace {

const Log& log() {
    static const Log l("hotkey");
    return l;
}

const QString service = QStringLiteral("org.kde.kglobalaccel");
const QString path = QStringLiteral("/kglobalaccel");
const QString interface = QStringLiteral("org.kde.KGlobalAccel");
const QString componentInterface = QStringLiteral("org.kde.kglobalaccel.Component");
// setShortcut: the keys are set now, not read from the service's saved ones.
constexpr uint setPresent = 2;
constexpr uint noAutoloading = 4;

// Blocks the calling thread for up to 3000 ms. A failure comes back as an error message, so
// callers test the reply before using it.
QDBusMessage call(const QString& method, const QList<QVariant>& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 3000);
}

}  // namespace

KdeGlobalShortcut::KdeGlobalShortcut(QString component, QString componentName, QString action, QString actionName,
                                     QObject* parent)
    : QObject(parent),
      component_(std::move(component)),
      componentName_(std::move(componentName)),
      action_(std::move(action)),
      actionName_(std::move(actionName)) {}

// The service expects this order: both identifiers first, then both display names. assign reads a
// holder's names from positions 2 and 3 of the same layout.
QStringList KdeGlobalShortcut::actionId() const { return {component_, action_, componentName_, actionName_}; }

bool KdeGlobalShortcut::listen() {
    if (listening_) return true;
    const QDBusReply<QDBusObjectPath> componentPath = call(QStringLiteral("getComponent"), {component_});
    if (!componentPath.isValid()) {
        log().error(QStringLiteral("kglobalaccel has no component for us: %1").arg(componentPath.error().message()));
        return false;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString component = componentPath.value().path();
    // Signals are matched by the slot's argument types, so this string must agree with the
    // declaration of onPressed. If connecting fails, listening_ stays false and the next assign
    // tries again.
    listening_ = bus.connect(service, component, componentInterface, QStringLiteral("globalShortcutPressed"), this,
                             SLOT(onPressed(QString, QString, qlonglong)));
    if (listening_)
        bus.connect(service, component, componentInterface, QStringLiteral("globalShortcutReleased"), this,
                    SLOT(onReleased(QString, QString, qlonglong)));
    return listening_;
}

KdeGlobalShortcut::Assignment KdeGlobalShortcut::assign(int keys) {
    // Starts as unavailable, so the early returns below report that unless they set another
    // outcome first.
    Assignment result;
    const QDBusMessage registered = call(QStringLiteral("doRegister"), {actionId()});
    if (registered.type() == QDBusMessage::ErrorMessage) {
        log().error(QStringLiteral("kglobalaccel refused the registration: %1").arg(registered.errorMessage()));
        return result;
    }
    const QDBusReply<QList<int>> given =
        call(QStringLiteral("setShortcut"),
             {actionId(), QVariant::fromValue(QList<int>{keys}), QVariant::fromValue(setPresent | noAutoloading)});
    if (!given.isValid()) {
        log().error(QStringLiteral("kglobalaccel did not set the shortcut: %1").arg(given.error().message()));
        return result;
    }
    // A valid reply alone does not mean success: it lists the keys the action really has now.
    if (!given.value().contains(keys)) {
        // Held by another action: the service gives ours no keys.
        result.outcome = Assignment::Outcome::taken;
        const QDBusReply<QStringList> holder = call(QStringLiteral("action"), {keys});
        // The holder is only extra detail; without a full answer the outcome is still taken, with
        // empty names.
        if (holder.isValid() && holder.value().size() >= 4) {
            result.holderComponent = holder.value().at(2);
            result.holderAction = holder.value().at(3);
        }
        return result;
    }
    // Assigned is reported only once presses can arrive.
    if (!listen()) return result;
    result.outcome = Assignment::Outcome::assigned;
    return result;
}

void KdeGlobalShortcut::release() {
    // The signal connection stays, so a later assign finds listening_ set and does not connect
    // twice.
    call(QStringLiteral("unregister"), {component_, action_});
}

void KdeGlobalShortcut::onPressed(const QString& component, const QString& action, qlonglong) {
    // The component's object signals for all of its actions, so others are filtered out here.
    if (component == component_ && action == action_) Q_EMIT pressed();
}

void KdeGlobalShortcut::onReleased(const QString& component, const QString& action, qlonglong) {
    if (component == component_ && action == action_) Q_EMIT released();
}

}  // namespace corvane::platform
