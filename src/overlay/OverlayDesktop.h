#pragma once

#include <QPoint>
#include <QRegion>

#include <optional>

class QWidget;

namespace corvane {

// What the overlay needs of the desktop beyond Qt: where the pointer is, which
// window had the keyboard before the panel, taking the keyboard with the
// hotkey's timestamp (so focus-stealing prevention lets the panel through),
// handing it back, the panel's input shape and the reduce-motion setting.
// The default works on any Qt platform; the X11 one is installed at start-up.
class OverlayDesktop {
public:
    virtual ~OverlayDesktop() = default;

    static OverlayDesktop& current();
    // Installs `desktop` (nullptr restores the default). Not owned.
    static void install(OverlayDesktop* desktop);

    virtual QPoint pointerPosition() const;
    // The window that has the keyboard now (0 when unknown).
    virtual quint64 activeWindow() const;
    // Gives `window` the keyboard.
    virtual void activate(QWidget* window);
    // Gives the keyboard back to a window recorded by activeWindow().
    virtual void activateWindow(quint64 windowId);
    // Limits where `window` takes mouse input (its input shape).
    virtual void setInputRegion(QWidget* window, const QRegion& region);
    // The desktop asks for reduced motion (animations turned off), as it
    // says now.
    virtual bool reduceMotion() const;

    // Tests and the gallery force the setting; nullopt reads the desktop again.
    static void setReduceMotionOverride(std::optional<bool> value);
};

// Reads the desktop's animation setting ("enable-animations" of
// org.gnome.desktop.interface through the settings portal); false when the
// desktop has no readable setting.
bool readDesktopReduceMotion();

}  // namespace corvane
