#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "capture/HotkeyBinding.h"
#include "capture/ShortcutPressFilter.h"
#include "core/Log.h"
#include "platform/WaylandDesktop.h"

namespace corvane {

namespace platform {
class KdeGlobalShortcut;
}

// The main hotkey on a Wayland session, where no program can watch the keys
// of another: the desktop holds the shortcut and reports its presses. Plasma
// takes it over D-Bus and signals each press; GNOME runs the custom
// keybinding written here when the user sets the shortcut; on sway and other
// desktops the user adds the line or shortcut the prompt page shows. GNOME's
// and sway's shortcuts run `forwarder`, which hands the press over through
// press().
class DesktopHotkey : public QObject {
    Q_OBJECT
public:
    DesktopHotkey(platform::WaylandDesktop desktop, QString forwarder, QObject* parent = nullptr);
    ~DesktopHotkey() override;

    platform::WaylandDesktop desktop() const { return desktop_; }

    // At launch, the saved binding: Plasma is given it; GNOME is only asked
    // whether it runs it. No text when the shortcut works, else why not.
    std::optional<QString> adopt(const HotkeyBinding& binding);
    // The user chose `binding`: the desktop is given it where it can be.
    // No text on success, else the message for the user.
    std::optional<QString> set(const HotkeyBinding& binding);
    // What the prompt page says about the desktop's shortcut; none when it
    // has nothing to say.
    const std::optional<QString>& note() const { return note_; }
    // The note of the desktop hotkey the app runs; none on X11 (and in
    // tools and tests without an app).
    static std::optional<QString> currentNote();

    // On quit: Plasma lets go of the keys, which reach the application in
    // front again until the next launch gives them back. GNOME's and sway's
    // shortcuts stay, as the user's own settings; their forwarder finds no
    // app and starts nothing.
    void release();

    // A press from the desktop (the forwarder's message, Plasma's signal).
    // Desktops repeat a held shortcut (sway's --no-repeat aside): repeats
    // start nothing.
    void press();
    // The shortcut's key went up (Plasma says so; the forwarder cannot).
    void keyReleased();
    // While paused (the recorder or the first run's practice listens for
    // the keys) presses start no capture: the desktop took the keys before
    // any window saw them, so they go to whoever listens instead.
    void setPaused(bool paused) { paused_ = paused; }
    // Milliseconds on a monotonic clock, for the repeat filter.
    void setClockForTesting(std::function<qint64()> clock) { clock_ = std::move(clock); }

    // The command line GNOME's keybinding runs.
    QString forwarderCommand() const;

Q_SIGNALS:
    void pressed();
    void pressedWhilePaused();

private:
    std::optional<QString> assignInPlasma(const HotkeyBinding& binding);
    std::optional<QString> writeToGnome(const HotkeyBinding& binding);
    std::optional<QString> readFromGnome(const HotkeyBinding& binding);
    void describeManualSetup(const HotkeyBinding& binding);

    Log log_{"hotkey"};
    platform::WaylandDesktop desktop_;
    QString forwarder_;
    std::unique_ptr<platform::KdeGlobalShortcut> plasma_;
    std::optional<QString> note_;
    bool paused_ = false;
    ShortcutPressFilter repeats_;
    std::function<qint64()> clock_;
};

}  // namespace corvane
