/*
 * Resolves the look from two inputs, a forced scheme and the desktop's, and pushes every effective
 * change out to the palette, the widgets and the listeners of schemeChanged. Both setters note the
 * scheme before they write and hand it to refresh(), which acts only if the result differs. The
 * desktop's value comes in over the session bus: followPortal() subscribes once and starts an
 * asynchronous read, and both the reply and later change signals end in setSystemScheme().
 */
#include "design/Appearance.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QStyleFactory>
#include <QWidget>

#include "core/Log.h"

namespace corvane {
namespace {

const Log& log() {
    static const Log l("appearance");
    return l;
}

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");

// Portal values arrive as variants, sometimes nested (Read wraps the value once more).
QVariant unwrap(QVariant value) {
    // Peels one layer a round, at most four. A uint 1 wrapped twice is bare after two rounds and
    // the third breaks out; a value nested deeper than four comes back still wrapped.
    for (int i = 0; i < 4; ++i) {
        if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
            value = qvariant_cast<QDBusVariant>(value).variant();
            continue;
        }
        // A value QtDBus has not demarshalled yet. Only a variant is opened; a structure or array
        // falls through to the break and later fails the conversion to uint.
        if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            const auto arg = qvariant_cast<QDBusArgument>(value);
            if (arg.currentType() == QDBusArgument::VariantType) {
                QDBusVariant inner;
                arg >> inner;
                value = inner.variant();
                continue;
            }
        }
        break;
    }
    return value;
}

}  // namespace

Appearance& Appearance::instance() {
    static auto* appearance = new Appearance;  // lives for the whole process
    return *appearance;
}

Appearance::Appearance() = default;

// The forced scheme wins, but system_ keeps being updated behind it, so dropping the force shows
// the desktop's latest known value at once.
ColorScheme Appearance::scheme() const { return forced_.value_or(system_); }

void Appearance::setForcedScheme(std::optional<ColorScheme> scheme) {
    // Must be read before forced_ changes. Going from forced dark to none while the desktop is
    // dark gives dark both times, and refresh() then does nothing.
    const ColorScheme before = this->scheme();
    forced_ = scheme;
    // The portal's answer arrives later through the event loop; if it differs from system_, it
    // causes a refresh of its own.
    if (!scheme) followPortal();
    refresh(before);
}

void Appearance::setSystemScheme(ColorScheme scheme) {
    const ColorScheme before = this->scheme();
    system_ = scheme;
    refresh(before);
}

void Appearance::install() {
    // Without a QApplication there is nothing to style, and installed_ stays false so that a later
    // call can still do it.
    if (!installed_ && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Set before applyPalette(), which returns early while this is false.
        installed_ = true;
        if (auto* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
        applyPalette();
    }
    followPortal();
}

ColorScheme Appearance::schemeFromPortalValue(uint value) {
    return value == 1 ? ColorScheme::Dark : ColorScheme::Light;
}

void Appearance::follow(QObject* context, std::function<void(ColorScheme)> apply) {
    // The first call happens before connecting and does not depend on a signal. The connection
    // keeps its own copy of the function and ends with the context object.
    apply(instance().scheme());
    QObject::connect(&instance(), &Appearance::schemeChanged, context, [apply](ColorScheme scheme) { apply(scheme); });
}

QPalette Appearance::palette(ColorScheme scheme) {
    QPalette p;
    const bool dark = scheme == ColorScheme::Dark;
    const QColor window = dark ? QColor(28, 30, 36) : QColor(244, 246, 249);
    const QColor base = dark ? QColor(22, 24, 29) : QColor(255, 255, 255);
    const QColor text = dark ? QColor(236, 237, 240) : QColor(29, 29, 31);
    const QColor muted = dark ? QColor(142, 145, 152) : QColor(128, 128, 133);
    const QColor button = dark ? QColor(44, 47, 54) : QColor(250, 250, 252);
    const QColor accent = theme::accent(scheme);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, dark ? QColor(32, 35, 41) : QColor(246, 247, 249));
    p.setColor(QPalette::ToolTipBase, dark ? QColor(44, 47, 54) : QColor(255, 255, 255));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 69, 58));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::LinkVisited, accent);
    p.setColor(QPalette::Light, dark ? QColor(70, 73, 80) : Qt::white);
    p.setColor(QPalette::Midlight, dark ? QColor(56, 59, 66) : QColor(232, 233, 236));
    p.setColor(QPalette::Mid, dark ? QColor(48, 51, 58) : QColor(200, 201, 205));
    p.setColor(QPalette::Dark, dark ? QColor(16, 17, 20) : QColor(160, 161, 166));
    p.setColor(QPalette::Shadow, Qt::black);
    // Comes last because setColor() without a group writes all groups: set earlier, the muted text
    // of disabled controls would be overwritten by the normal colour.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    return p;
}

void Appearance::applyPalette() {
    if (!installed_) return;
    QApplication::setPalette(palette(scheme()));
}

void Appearance::refresh(ColorScheme before) {
    // Compares effective schemes, so a desktop change behind a forced scheme causes no repaint and
    // no signal.
    if (scheme() == before) return;
    log().info(QStringLiteral("Colour scheme is now %1")
                   .arg(scheme() == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light")));
    // The palette is replaced before the signal goes out, so a listener that reads the application
    // palette finds the new one.
    applyPalette();
    // Custom-painted components read the scheme when they paint: repaint them all,
    // also when no palette is installed (unit tests, the gallery).
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        for (QWidget* widget : QApplication::allWidgets()) widget->update();
    }
    Q_EMIT schemeChanged(scheme());
}

void Appearance::followPortal() {
    if (following_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // following_ is still false here, so without a session bus the next install() or unforced
    // scheme tries again.
    if (!bus.isConnected()) return;
    following_ = true;
    // Subscribing comes before reading, so a change made between the two is still heard. If it
    // fails, the value is read once all the same.
    if (!bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                     SLOT(onPortalSettingChanged(QDBusMessage))))
        log().info(QStringLiteral("Cannot follow the desktop's colour scheme"));
    readPortal("ReadOne");
}

void Appearance::readPortal(const char* method) {
    auto message = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface,
                                                  QString::fromLatin1(method));
    message << kAppearanceGroup << kColorSchemeKey;
    // The call does not block the interface. A portal that stays silent for 2000 ms is reported as
    // an error reply and handled like one.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message, 2000), this);
    const bool readOne = qstrcmp(method, "ReadOne") == 0;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, readOne](QDBusPendingCallWatcher* w) { onPortalRead(w, readOne); });
}

void Appearance::onPortalRead(QDBusPendingCallWatcher* watcher, bool readOne) {
    // Deferred, because this runs inside the watcher's own finished signal.
    watcher->deleteLater();
    const QDBusMessage reply = watcher->reply();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // Older portals only have Read.
        if (readOne && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
            readPortal("Read");
            return;
        }
        // system_ is left as it was, which is light unless something set it before.
        log().debug(QStringLiteral("No desktop colour scheme (%1); using light").arg(reply.errorName()));
        return;
    }
    if (reply.arguments().isEmpty()) return;
    const QVariant value = unwrap(reply.arguments().constFirst());
    bool ok = false;
    const uint raw = value.toUInt(&ok);
    // A reply that is no number counts as no preference.
    setSystemScheme(ok ? schemeFromPortalValue(raw) : ColorScheme::Light);
}

void Appearance::onPortalSettingChanged(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    // The signal is sent for other settings as well; the group and key pick out the colour scheme,
    // and a shorter message is ignored before its arguments are indexed.
    if (args.size() < 3 || args[0].toString() != kAppearanceGroup || args[1].toString() != kColorSchemeKey) return;
    bool ok = false;
    const uint raw = unwrap(args[2]).toUInt(&ok);
    setSystemScheme(ok ? schemeFromPortalValue(raw) : ColorScheme::Light);
}

}  // namespace corvane
