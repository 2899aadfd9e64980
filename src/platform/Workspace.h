#pragma once

#include <QPoint>
#include <QString>

#include <optional>

class QScreen;

namespace corvane::platform {

// The application that has the keyboard focus, as the window manager sees it.
struct ApplicationInfo {
    QString appId;         // WM_CLASS class; else the executable's name; may be empty
    qint64 pid = 0;        // _NET_WM_PID; 0 when unknown
    quint32 window = 0;    // X window id of its top-level window
    QString title;         // _NET_WM_NAME, else WM_NAME (never log it)
};

// Frontmost application, own-app test and activation over EWMH.
class Workspace {
public:
    // The active window's application (_NET_ACTIVE_WINDOW; without a window
    // manager the focus window, walked up to the first with WM_CLASS).
    static std::optional<ApplicationInfo> frontmostApplication();
    static std::optional<ApplicationInfo> applicationForWindow(quint32 window);

    // This process's app id: the WM_CLASS class Qt gives our windows.
    static QString ownAppId();
    // True when the application is this process (by pid, else by app id).
    static bool isOwnApp(const ApplicationInfo& app);

    // Asks the window manager to activate `window` (a _NET_ACTIVE_WINDOW
    // message with the given server time, 0 = now); without a window manager
    // raises it and gives it the focus. False without X11.
    static bool activate(quint32 window, quint32 timestamp = 0);

    // The pointer position in device-independent pixels and its screen.
    static QPoint pointerPosition();
    static QScreen* pointerScreen();
};

}  // namespace corvane::platform
