/*
 * Finds the application in front, tells whether it is this process, activates windows and locates
 * the pointer. On a Wayland session the accessibility tree is asked first, and X11 answers when
 * that finds nothing. The X path runs from activeWindow() to applicationForWindow(), which reads
 * the identifying properties in one batch. activeWindow() and parentOf() use the connection
 * without testing it, so their callers must have established that X11 is there. No state is kept
 * between calls.
 */
#include "platform/Workspace.h"

#include "platform/X11Connection.h"
#include "platform/AccessibilityElement.h"
#include "platform/WaylandDesktop.h"

#include <atspi/atspi.h>

#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <cstring>

namespace corvane::platform {
namespace {

// The class part of WM_CLASS ("instance\0class\0").
std::optional<QString> classOf(const std::optional<QByteArray>& bytes) {
    // Nothing means the property is absent or empty; an engaged empty string means it is there but
    // names nothing, which still ends the walk in activeWindow(). "xterm\0XTerm\0" splits into
    // "xterm", "XTerm" and an empty tail, so parts[1] is the class; with that empty, the instance
    // name stands in.
    if (!bytes || bytes->isEmpty()) return std::nullopt;
    const QList<QByteArray> parts = bytes->split('\0');
    if (parts.size() >= 2 && !parts[1].isEmpty()) return QString::fromLocal8Bit(parts[1]);
    if (!parts[0].isEmpty()) return QString::fromLocal8Bit(parts[0]);
    return QString();
}

constexpr quint32 wmClassBytes = 1024;

std::optional<QString> wmClass(xcb_window_t window) {
    return classOf(X11Connection::property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wmClassBytes));
}

// XCB_WINDOW_NONE on failure, and also for the root, which has no parent, so a walk upwards ends
// either way.
xcb_window_t parentOf(xcb_window_t window) {
    auto* c = X11Connection::connection();
    auto* reply = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!reply) return XCB_WINDOW_NONE;
    const xcb_window_t parent = reply->parent;
    std::free(reply);
    return parent;
}

xcb_window_t activeWindow() {
    auto* c = X11Connection::connection();
    const xcb_window_t root = X11Connection::rootWindow();
    if (auto active = X11Connection::cardinal(root, X11Connection::atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
        active && *active != XCB_WINDOW_NONE)
        return *active;
    // No window manager: the focus window, walked up to the first with WM_CLASS.
    auto* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (!focus) return XCB_WINDOW_NONE;
    xcb_window_t window = focus->focus;
    std::free(focus);
    // XCB_INPUT_FOCUS_POINTER_ROOT is a focus mode and not a window, so it must not be queried.
    // The focus may sit on a child without WM_CLASS: the loop climbs through the parents until one
    // carries the property, and gives up at the root.
    while (window != XCB_WINDOW_NONE && window != XCB_INPUT_FOCUS_POINTER_ROOT && window != root) {
        if (wmClass(window)) return window;
        window = parentOf(window);
    }
    return XCB_WINDOW_NONE;
}

}  // namespace

std::optional<ApplicationInfo> Workspace::applicationForWindow(quint32 window) {
    if (!X11Connection::isAvailable() || window == XCB_WINDOW_NONE) return std::nullopt;
    X11Connection::internAtoms({"_NET_WM_PID", "_NET_WM_NAME", "UTF8_STRING"});
    // Asked together: the press waits for one answer, not four.
    const X11Connection::PropertyRequest requests[] = {
        {X11Connection::atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 4},
        {XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wmClassBytes},
        {X11Connection::atom("_NET_WM_NAME"), X11Connection::atom("UTF8_STRING")},
        {XCB_ATOM_WM_NAME, XCB_ATOM_ANY},
    };
    const auto answers = X11Connection::properties(window, requests);
    ApplicationInfo info;
    info.window = window;
    info.pid = X11Connection::cardinalOf(answers[0]).value_or(0);
    info.appId = classOf(answers[1]).value_or(QString());
    // The link target "/usr/bin/foo" gives "foo"; a link that cannot be read gives an empty id.
    if (info.appId.isEmpty() && info.pid > 0)
        info.appId = QFileInfo(QStringLiteral("/proc/%1/exe").arg(info.pid)).symLinkTarget().section(u'/', -1);
    // An empty _NET_WM_NAME counts as absent, since a property of another type also comes back as
    // empty bytes. The two need different decoding: _NET_WM_NAME is UTF-8, the older WM_NAME is
    // taken in the locale's encoding.
    if (const auto& name = answers[2]; name && !name->isEmpty())
        info.title = QString::fromUtf8(*name);
    else if (const auto& legacy = answers[3])
        info.title = QString::fromLocal8Bit(*legacy);
    return info;
}

// Walks the accessibility tree two levels deep, applications and then their windows, and stops at
// the first window in the active state. This process is skipped, so a window of our own is never
// the answer here.
std::optional<ApplicationInfo> activeAccessibleApplication() {
    const auto applications = AccessibilityElement::desktop().children();
    if (!applications) return std::nullopt;
    const qint64 own = QCoreApplication::applicationPid();
    for (const AccessibilityElement& application : *applications) {
        const auto pid = application.processId();
        if (!pid || *pid <= 0 || *pid == own) continue;
        const auto windows = application.children();
        if (!windows) continue;
        for (const AccessibilityElement& window : *windows) {
            if (!window.hasState(ATSPI_STATE_ACTIVE)) continue;
            ApplicationInfo info;
            info.pid = *pid;
            // The X identity where the window is also XWayland's active one.
            if (X11Connection::isAvailable()) {
                X11Connection::internAtoms({"_NET_ACTIVE_WINDOW", "_NET_WM_PID", "_NET_WM_NAME", "UTF8_STRING"});
                // The pid must match: with a native Wayland window active, X may still name some
                // other window, whose identity would be wrong here. Without a match the window id
                // stays 0.
                if (auto x = Workspace::applicationForWindow(activeWindow()); x && x->pid == *pid) return x;
            }
            info.appId = QFileInfo(QStringLiteral("/proc/%1/exe").arg(*pid)).symLinkTarget().section(u'/', -1);
            if (info.appId.isEmpty()) info.appId = application.name().value_or(QString());
            info.title = window.name().value_or(QString());
            return info;
        }
    }
    return std::nullopt;
}

// On a Wayland session the application whose window AT-SPI reports active
// comes first.
std::optional<ApplicationInfo> Workspace::frontmostApplication() {
    if (waylandDesktop() != WaylandDesktop::none) {
        if (auto active = activeAccessibleApplication()) return active;
    }
    if (!X11Connection::isAvailable()) return std::nullopt;
    X11Connection::internAtoms({"_NET_ACTIVE_WINDOW", "_NET_WM_PID", "_NET_WM_NAME", "UTF8_STRING"});
    return applicationForWindow(activeWindow());
}

QString Workspace::ownAppId() {
    // The class Qt writes into WM_CLASS: the application name, else the
    // program's file name with a capital first letter.
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty()) {
        name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        if (!name.isEmpty() && name.at(0).isLower()) name[0] = name.at(0).toUpper();
    }
    return name;
}

// A known pid decides alone, even when the app ids agree, so a second instance of this program is
// not taken for this one. The id test needs a non-empty id because two unknown names would
// otherwise compare equal.
bool Workspace::isOwnApp(const ApplicationInfo& app) {
    if (app.pid > 0) return app.pid == QCoreApplication::applicationPid();
    return !app.appId.isEmpty() && app.appId == ownAppId();
}

bool Workspace::activate(quint32 window, quint32 timestamp) {
    auto* c = X11Connection::connection();
    if (!c || window == XCB_WINDOW_NONE) return false;
    const xcb_window_t root = X11Connection::rootWindow();
    // Whether a window manager runs and which window it has active, asked
    // together: a panel being shown waits for one answer, not two.
    const X11Connection::PropertyRequest asked[] = {
        {X11Connection::atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 4},
        {X11Connection::atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 4},
    };
    const auto answers = X11Connection::properties(root, asked);
    if (X11Connection::cardinalOf(answers[0]).value_or(0) != 0) {
        const quint32 active = X11Connection::cardinalOf(answers[1]).value_or(XCB_WINDOW_NONE);
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = X11Connection::atom("_NET_ACTIVE_WINDOW");
        // Source 2: a direct user request (the hotkey or the overlay), which
        // the window manager honours past its focus-stealing prevention.
        message.data.data32[0] = 2;
        message.data.data32[1] = timestamp;
        message.data.data32[2] = active != XCB_WINDOW_NONE ? active : activeWindow();
        // Sent to the root with the substructure masks, which is where a window manager listens;
        // the target window is named inside the message.
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
    } else {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, timestamp);
    }
    xcb_flush(c);
    return true;
}

QPoint Workspace::pointerPosition() {
    return QCursor::pos();
}

QScreen* Workspace::pointerScreen() {
    // screenAt() finds nothing when the pointer is in a gap between screens of unequal size, hence
    // the fallback.
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) return screen;
    return QGuiApplication::primaryScreen();
}

}  // namespace corvane::platform
