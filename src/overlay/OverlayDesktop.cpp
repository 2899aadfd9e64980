/*
 * Answers the overlay's questions about the pointer, keyboard focus, input area and motion
 * setting. Callers go through current(), which gives the installed object or a plain default. The
 * X11 parts are guarded: where X11 is absent they report 0, do nothing or fall back to Qt. The
 * motion setting comes from an override if there is one, otherwise from the desktop, and
 * readDesktopReduceMotion() asks the settings portal for it over D-Bus.
 */
#include "overlay/OverlayDesktop.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QWidget>

#include "overlay/DesktopMotionSetting.h"
#include "platform/WindowShape.h"
#include "platform/Workspace.h"
#include "platform/X11Connection.h"

namespace corvane {
namespace {
// Not owned, so whoever installs an object must keep it alive until another one or nullptr takes
// its place.
OverlayDesktop* installed = nullptr;
std::optional<bool> reduceMotionOverride;

// The portal's Read method returns the value as a variant inside a variant, so this peels layers
// until a plain value is left.
QVariant unwrap(QVariant v) {
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>()) v = v.value<QDBusVariant>().variant();
    return v;
}
}  // namespace

OverlayDesktop& OverlayDesktop::current() {
    static OverlayDesktop fallback;
    return installed ? *installed : fallback;
}

void OverlayDesktop::install(OverlayDesktop* desktop) { installed = desktop; }

QPoint OverlayDesktop::pointerPosition() const { return QCursor::pos(); }

quint64 OverlayDesktop::activeWindow() const {
    if (!platform::X11Connection::isAvailable()) return 0;
    const auto app = platform::Workspace::frontmostApplication();
    // activateWindow() ignores 0, so a caller can hand this result back later without checking it.
    return app ? app->window : 0;
}

void OverlayDesktop::activate(QWidget* window) {
    window->raise();
    // Asked as the user's own request, at the server's current time: the
    // hotkey press's time is older than the keys the copy road sent the
    // application since, and GNOME's window manager then refuses the panel
    // the keyboard as a window stealing it from one used later.
    if (platform::X11Connection::isAvailable() && platform::Workspace::activate(quint32(window->winId()), XCB_CURRENT_TIME))
        return;
    // Reached without X11, and also when the X11 request reports failure.
    window->activateWindow();
}

void OverlayDesktop::activateWindow(quint64 windowId) {
    if (windowId && platform::X11Connection::isAvailable()) platform::Workspace::activate(quint32(windowId));
}

void OverlayDesktop::setInputRegion(QWidget* window, const QRegion& region) {
    // The handle is tested before winId() is called, since winId() would itself create a native
    // window.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window->windowHandle()) return;
    // The X shape is in device pixels.
    const qreal dpr = window->devicePixelRatioF();
    QRegion scaled;
    // Rounds outward so that no part of the area is lost: at a ratio of 1.25, a span from 10 to 20
    // becomes 12.5 to 25 and is widened to 12 to 25.
    for (const QRect& r : region) scaled += QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr).toAlignedRect();
    platform::WindowShape::setInputRegion(quint32(window->winId()), scaled);
}

bool OverlayDesktop::reduceMotion() const {
    if (reduceMotionOverride) return *reduceMotionOverride;
    return DesktopMotionSetting::instance().reduceMotion();
}

void OverlayDesktop::setReduceMotionOverride(std::optional<bool> value) { reduceMotionOverride = value; }

bool readDesktopReduceMotion() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                       QStringLiteral("/org/freedesktop/portal/desktop"),
                                                       QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations");
    // Blocks the calling thread for up to 300 milliseconds; a timeout arrives as an error reply
    // and counts as no reduced motion.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 300);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    const QVariant value = unwrap(reply.arguments().constFirst());
    if (value.typeId() != QMetaType::Bool) return false;
    // The setting says whether animations are on, so the answer is its opposite: false there means
    // reduce motion.
    return !value.toBool();
}

}  // namespace corvane
