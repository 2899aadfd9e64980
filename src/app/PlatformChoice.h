#pragma once

#include <QByteArray>

#include <optional>
#include <vector>

namespace corvane::platform_choice {

// The Qt platform the app asks for: "xcb" on a Wayland session that also
// offers X11 (XWayland), since the hotkey, the synthetic keys and the window
// placement the app relies on exist only there; nothing when the user chose
// a platform (QT_QPA_PLATFORM) or the session is not Wayland. Each argument is
// that environment variable's value.
std::optional<QByteArray> chosen(const QByteArray& waylandDisplay, const QByteArray& sessionType,
                                 const QByteArray& display, const QByteArray& userPlatform);

// The command line with "-platform <chosen>" added when one is chosen for this
// process's environment. A command-line choice reaches Qt without being handed
// down to the programs the app opens, as the environment variable would be.
std::vector<char*> withPlatform(int argc, char** argv);

}  // namespace corvane::platform_choice
