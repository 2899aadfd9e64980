#pragma once

#include <QAbstractNativeEventFilter>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace corvane::platform {

// What a top-level window tells the window manager about itself beyond what
// Qt sets: on which desktops it shows, and whose choice its position is.
class WindowHints {
public:
    // Shows `window` on every desktop (_NET_WM_DESKTOP 0xFFFFFFFF and the
    // sticky state). Call it before the window is mapped; when it is mapped
    // already, the window manager is asked instead. False without X11.
    static bool setOnAllDesktops(quint32 window, bool mapped);
    // True when the window asks to be on every desktop.
    static bool isOnAllDesktops(quint32 window);

    // Marks the position in WM_NORMAL_HINTS as the program's choice, not the
    // user's (Qt marks every position it sets as the user's). False without
    // X11 or without hints.
    static bool markPositionAsProgramChosen(quint32 window);
    // Whether WM_NORMAL_HINTS carry a user-specified position; nullopt
    // without X11 or without hints.
    static std::optional<bool> hasUserPosition(quint32 window);

    // Takes WM_TRANSIENT_FOR off `window`. Qt gives every parentless tool
    // window our client leader as its owner, which makes it a transient of
    // all our windows; window managers that hand the keyboard of a closing
    // transient to its owner (KWin) then give it to our main window. False
    // without X11.
    static bool clearTransientFor(quint32 window);
};

// Keeps `window` on the screen or off it as `hidden()` says, whatever the
// window manager makes of a show and a hide that come close together:
// - Mapped by the window manager while hidden, it is withdrawn again. A
//   window shown and hidden at once, before the window manager took it in, is
//   mapped by some window managers all the same (xfwm4): it then stays on the
//   screen, unseen, a window a click on our other windows can give the
//   keyboard to.
// - Withdrawn by the window manager while shown, it asks to be mapped again.
//   A hide that comes while the window manager is still taking the window in
//   (openbox lets go of the server before it maps the window) leaves it a
//   notice of the withdrawal that it reads only after it has mapped the
//   window; the next show's map finds the window mapped and asks it for
//   nothing, and the notice then withdraws the window that was meant to show.
// Does nothing without X11.
class MapStateGuard final : public QAbstractNativeEventFilter {
public:
    MapStateGuard(quint32 window, std::function<bool()> hidden);
    ~MapStateGuard() override;
    MapStateGuard(const MapStateGuard&) = delete;
    MapStateGuard& operator=(const MapStateGuard&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    quint32 window_;
    std::function<bool()> hidden_;
};

}  // namespace corvane::platform
