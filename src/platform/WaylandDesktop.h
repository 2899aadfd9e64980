#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "platform/Workspace.h"

namespace corvane::platform {

// Which Wayland desktop the session runs, for what only the desktop itself
// can do there: a shortcut that works whatever window has the keyboard.
enum class WaylandDesktop {
    none,   // an X11 session (or none at all)
    kde,    // Plasma: KWin's global shortcuts over D-Bus
    gnome,  // GNOME Shell: a custom keybinding in GSettings
    sway,   // sway: a line in its configuration
    other,  // any other Wayland desktop: the user adds the shortcut there
};

// From the session's variables: WAYLAND_DISPLAY, XDG_SESSION_TYPE,
// XDG_CURRENT_DESKTOP (a colon-separated list) and SWAYSOCK.
WaylandDesktop waylandDesktopOf(const QByteArray& waylandDisplay, const QByteArray& sessionType,
                                const QByteArray& currentDesktop, const QByteArray& swaySocket);
// This process's session.
WaylandDesktop waylandDesktop();

// The key combination (virtual key code and modifier mask of KeyTable) as
// each desktop writes it; none for a key the desktop has no name for.
// GNOME: "<Control><Alt>space".
std::optional<QString> gnomeAccelerator(quint32 keyCode, quint32 modifierMask);
// sway: "Ctrl+Mod1+space".
std::optional<QString> swayCombination(quint32 keyCode, quint32 modifierMask);
// KWin: a Qt key with Qt's modifier bits.
std::optional<int> qtKeyCombination(quint32 keyCode, quint32 modifierMask);

// `argument` as one word of a shell command line (what GNOME's keybinding
// command and sway's exec hand to their shells).
QString shellQuoted(const QString& argument);

// The line for sway's configuration that runs `program` on the combination.
std::optional<QString> swayBindingLine(quint32 keyCode, quint32 modifierMask, const QString& program);

// The application with an active window on the accessibility bus (other than
// this one): the application in front on a Wayland session, where XWayland
// knows only its own windows. Its X window and class when that window is
// also XWayland's active one.
std::optional<ApplicationInfo> activeAccessibleApplication();

}  // namespace corvane::platform
