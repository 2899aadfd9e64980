/*
 * Works out which desktop a session runs from its environment variables, and writes a key
 * combination in the notation each desktop takes. The GNOME and sway forms share the key name
 * found by keysymName, while the KWin form is a number that starts from qtKeyOf; a key that cannot
 * be named or mapped gives nullopt rather than a partial combination. swayBindingLine joins
 * swayCombination and shellQuoted into one configuration line.
 */
#include "platform/WaylandDesktop.h"

#include <QStringList>
#include <QtGlobal>

#include <glib.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/KeyTable.h"

namespace corvane::platform {
namespace {

// The Qt key of a virtual key code: the Qt key KeyTable maps to it, among
// Qt's printable keys and its named ones (Escape, F1, the arrows, ...).
std::optional<int> qtKeyOf(quint32 keyCode) {
    // KeyTable is asked in the other direction, so this searches by trying keys: first printable
    // ASCII, then the 256 values from Key_Escape. The first match wins when several Qt keys share
    // a key code.
    for (int key = 0x20; key < 0x7f; ++key)
        if (KeyTable::keyCodeForQtKey(key) == keyCode) return key;
    for (int key = Qt::Key_Escape; key <= Qt::Key_Escape + 0xff; ++key)
        if (KeyTable::keyCodeForQtKey(key) == keyCode) return key;
    return std::nullopt;
}

std::optional<QString> keysymName(quint32 keyCode) {
    const auto keysym = KeyTable::keysymForKeyCode(keyCode);
    if (!keysym) return std::nullopt;
    char name[64];
    // xkb returns -1 for a keysym that is not valid, which must not reach the string as an
    // uninitialised name.
    if (xkb_keysym_get_name(*keysym, name, sizeof name) <= 0) return std::nullopt;
    return QString::fromLatin1(name);
}

}  // namespace

WaylandDesktop waylandDesktopOf(const QByteArray& waylandDisplay, const QByteArray& sessionType,
                                const QByteArray& currentDesktop, const QByteArray& swaySocket) {
    // Either variable alone is enough to make it a Wayland session.
    if (waylandDisplay.isEmpty() && sessionType != "wayland") return WaylandDesktop::none;
    // The list is read in its own order and unknown names are skipped: "ubuntu:GNOME" is
    // lowercased, passes over "ubuntu" and gives gnome.
    for (const QByteArray& name : currentDesktop.toLower().split(':')) {
        if (name == "kde") return WaylandDesktop::kde;
        if (name == "gnome") return WaylandDesktop::gnome;
        if (name == "sway") return WaylandDesktop::sway;
    }
    // Asked only after the list, so a desktop named there wins over a sway socket in the
    // environment.
    if (!swaySocket.isEmpty()) return WaylandDesktop::sway;
    return WaylandDesktop::other;
}

WaylandDesktop waylandDesktop() {
    return waylandDesktopOf(qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE"), qgetenv("XDG_CURRENT_DESKTOP"),
                            qgetenv("SWAYSOCK"));
}

std::optional<QString> gnomeAccelerator(quint32 keyCode, quint32 modifierMask) {
    const auto key = keysymName(keyCode);
    if (!key) return std::nullopt;
    QString text;
    if (modifierMask & KeyTable::controlMask) text += QLatin1String("<Control>");
    if (modifierMask & KeyTable::optionMask) text += QLatin1String("<Alt>");
    if (modifierMask & KeyTable::shiftMask) text += QLatin1String("<Shift>");
    if (modifierMask & KeyTable::commandMask) text += QLatin1String("<Super>");
    return text + *key;
}

std::optional<QString> swayCombination(quint32 keyCode, quint32 modifierMask) {
    const auto key = keysymName(keyCode);
    if (!key) return std::nullopt;
    // sway's names for the modifiers differ from GNOME's: Mod1 stands where GNOME has Alt, Mod4
    // where it has Super.
    QStringList parts;
    if (modifierMask & KeyTable::controlMask) parts << QStringLiteral("Ctrl");
    if (modifierMask & KeyTable::optionMask) parts << QStringLiteral("Mod1");
    if (modifierMask & KeyTable::shiftMask) parts << QStringLiteral("Shift");
    if (modifierMask & KeyTable::commandMask) parts << QStringLiteral("Mod4");
    parts << *key;
    return parts.join(QLatin1Char('+'));
}

std::optional<int> qtKeyCombination(quint32 keyCode, quint32 modifierMask) {
    const auto key = qtKeyOf(keyCode);
    if (!key) return std::nullopt;
    // Qt's modifier bits lie above the key values, so both fit in one int: Control and space give
    // 0x04000000 | 0x20 = 0x04000020.
    int combination = *key;
    if (modifierMask & KeyTable::controlMask) combination |= Qt::ControlModifier;
    if (modifierMask & KeyTable::optionMask) combination |= Qt::AltModifier;
    if (modifierMask & KeyTable::shiftMask) combination |= Qt::ShiftModifier;
    if (modifierMask & KeyTable::commandMask) combination |= Qt::MetaModifier;
    return combination;
}

QString shellQuoted(const QString& argument) {
    // GLib allocates the result, so it is copied into a QString before g_free.
    gchar* quoted = g_shell_quote(argument.toUtf8().constData());
    const QString text = QString::fromUtf8(quoted);
    g_free(quoted);
    return text;
}

std::optional<QString> swayBindingLine(quint32 keyCode, quint32 modifierMask, const QString& program) {
    const auto combination = swayCombination(keyCode, modifierMask);
    if (!combination) return std::nullopt;
    // The two-argument arg fills both places in one pass, so a "%1" inside the program's path
    // stays as it is. With --no-repeat a held key starts the program once.
    return QStringLiteral("bindsym --no-repeat %1 exec %2").arg(*combination, shellQuoted(program));
}

}  // namespace corvane::platform
