#include "overlay/DesktopMotionSetting.h"

#include <QDBusConnection>
#include <QDBusVariant>

#include "overlay/OverlayDesktop.h"

namespace corvane {

DesktopMotionSetting& DesktopMotionSetting::instance() {
    static auto* setting = new DesktopMotionSetting;
    return *setting;
}

bool DesktopMotionSetting::reduceMotion() {
    if (!value_) {
        follow();
        value_ = readDesktopReduceMotion();
    }
    return *value_;
}

void DesktopMotionSetting::follow() {
    if (following_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // The slot's argument type must be known by name before the bus looks
    // the slot up, or the connection is refused.
    qRegisterMetaType<QDBusVariant>();
    following_ = bus.connect(QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
                             QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"), this,
                             SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
}

void DesktopMotionSetting::onPortalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group != QLatin1String("org.gnome.desktop.interface") || key != QLatin1String("enable-animations")) return;
    QVariant v = value.variant();
    while (v.userType() == qMetaTypeId<QDBusVariant>()) v = v.value<QDBusVariant>().variant();
    // A value that is no switch reads as the desktop saying nothing.
    const bool reduce = v.typeId() == QMetaType::Bool && !v.toBool();
    if (value_ == reduce) return;
    value_ = reduce;
    Q_EMIT reduceMotionChanged(reduce);
}

}  // namespace corvane
