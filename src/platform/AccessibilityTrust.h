#pragma once

namespace corvane::platform {

// What "trusted for accessibility" means on an X11 desktop: this app can read
// other applications and type into them, i.e. it runs on an X11 server that
// offers XTest. Reading through AT-SPI needs no permission; whether a target
// exposes its text depends on the desktop accessibility switch
// (org.a11y.Status.IsEnabled), which only an explicit user action changes.
class AccessibilityTrust {
public:
    // X11 session with XTest (no prompt, no side effect).
    static bool isTrusted();
    // The desktop accessibility switch as the accessibility bus reports it.
    static bool isDesktopAccessibilityEnabled();
    // Turns the desktop accessibility switch on. Only for the user's explicit
    // "Grant" click; nothing else may call it. True when the bus accepted.
    static bool enableDesktopAccessibility();
    // Opens the desktop's accessibility settings when one is known. True
    // when a settings program was started.
    static bool openDesktopAccessibilitySettings();
};

}  // namespace corvane::platform
