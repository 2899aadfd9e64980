/*
 * Picks a Qt platform from the environment and passes it on as a command-line option:
 * withPlatform() asks chosen(), then splices the result into a copy of argv.
 */
#include "app/PlatformChoice.h"

#include <QtGlobal>

#include <cstring>
#include <vector>

namespace corvane::platform_choice {

std::optional<QByteArray> chosen(const QByteArray& waylandDisplay, const QByteArray& sessionType,
                                 const QByteArray& display, const QByteArray& userPlatform) {
    if (!userPlatform.isEmpty()) return std::nullopt;
    const bool wayland = !waylandDisplay.isEmpty() || sessionType == "wayland";
    if (!wayland || display.isEmpty()) return std::nullopt;
    return QByteArrayLiteral("xcb");
}

std::vector<char*> withPlatform(int argc, char** argv) {
    std::vector<char*> arguments(argv, argv + argc);
    auto platform = chosen(qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE"), qgetenv("DISPLAY"),
                           qgetenv("QT_QPA_PLATFORM"));
    // A "-platform" already on the command line is the user's choice too.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) platform.reset();
    if (platform) {
        // Static, because the returned vector holds bare pointers into both, which must stay
        // readable after the return.
        static char option[] = "-platform";
        static QByteArray value;
        value = *platform;
        // Goes right behind argv[0]: {app, file} becomes {app, -platform, xcb, file}.
        arguments.insert(arguments.begin() + (argc > 0 ? 1 : 0), {option, value.data()});
    }
    // The closing null that an argv needs makes size() one more than the argument count.
    arguments.push_back(nullptr);
    return arguments;
}

}  // namespace corvane::platform_choice
