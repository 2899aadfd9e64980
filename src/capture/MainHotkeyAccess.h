#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "capture/HotkeyBinding.h"

namespace corvane {

// How windows below the application reach the app's main hotkey: the prompt
// page rebinds it, the first run's practice step lets go of it while the
// step is on screen. The application delegate installs these at start;
// without it (tests, tools) rebinding reports that nothing could be
// registered and the other two do nothing.
struct MainHotkeyAccess {
    // No text on success, else the message for the user. The caller saves
    // the binding.
    static inline std::function<std::optional<QString>(const HotkeyBinding&)> rebind;
    // Unregisters the main hotkey.
    static inline std::function<void()> suspend;
    // Registers the saved binding again; the result is ignored.
    static inline std::function<void()> resume;
    // False when the saved binding could not be registered (another program
    // holds it). A shortcut set aside by suspend still counts as active.
    static inline std::function<bool()> isActive;

    static std::optional<QString> rebindTo(const HotkeyBinding& binding) {
        if (!rebind) return QStringLiteral("Couldn't register that shortcut.");
        return rebind(binding);
    }
    static void suspendMain() {
        if (suspend) suspend();
    }
    static void resumeMain() {
        if (resume) resume();
    }
    static bool isMainActive() { return !isActive || isActive(); }
};

}  // namespace corvane
