/*
 * Ties the application's global shortcut to what the desktop offers. Plasma registers the keys and
 * reports press and release; GNOME gets a custom keybinding that runs the forwarder command; on
 * other desktops the user is told how to set it up by hand. The adopt and set methods choose the
 * way and return a message for the user on failure, or nothing, while note_ holds the longer
 * explanation that currentNote hands out. Presses pass a repeat filter before a signal goes out,
 * and paused_ decides which signal that is.
 */
#include "capture/DesktopHotkey.h"

#include <chrono>

#include "platform/GnomeKeybinding.h"
#include "platform/KdeGlobalShortcut.h"
#include "platform/SyntheticKeys.h"

namespace corvane {
namespace {

using platform::WaylandDesktop;
namespace gnome = platform::gnome_keybinding;

const QString entryName = QStringLiteral("Quillory");

// The instance built last, so that the static currentNote can find it. Its destructor clears the
// pointer only if it still points to itself, so an older instance going away does not disturb a
// newer one.
DesktopHotkey* current = nullptr;

QString chooseAnotherText() { return QStringLiteral("Choose another combo, or change it there and try again."); }

}  // namespace

DesktopHotkey::DesktopHotkey(WaylandDesktop desktop, QString forwarder, QObject* parent)
    : QObject(parent),
      desktop_(desktop),
      forwarder_(std::move(forwarder)),
      // Only Plasma's shortcut says when its key goes up.
      repeats_(desktop == WaylandDesktop::kde),
      clock_([] {
          // A steady clock, so setting the system time forward or back can't distort the gaps
          // between presses that the repeat filter sees.
          const auto now = std::chrono::steady_clock::now().time_since_epoch();
          return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
      }) {
    current = this;
}

DesktopHotkey::~DesktopHotkey() {
    if (current == this) current = nullptr;
    // The release signal can no longer reach this object, so a key still down now would leave the
    // mark set and synthetic keys waiting.
    if (desktop_ == WaylandDesktop::kde) platform::SyntheticKeys::setDesktopShortcutHeld(false);
}

std::optional<QString> DesktopHotkey::currentNote() { return current ? current->note() : std::nullopt; }

// Quoted for the shell, so a path with spaces stays one word. GNOME entries are compared with this
// exact string, so a change in the quoting makes existing entries count as foreign.
QString DesktopHotkey::forwarderCommand() const { return platform::shellQuoted(forwarder_); }

// Differs from set on GNOME alone: this one looks for an existing entry and changes nothing there,
// while set writes one. On desktops without a branch of their own, an empty result means that
// note_ holds instructions, not that a shortcut is registered.
std::optional<QString> DesktopHotkey::adopt(const HotkeyBinding& binding) {
    switch (desktop_) {
    case WaylandDesktop::kde: return assignInPlasma(binding);
    case WaylandDesktop::gnome: return readFromGnome(binding);
    default: describeManualSetup(binding); return std::nullopt;
    }
}

std::optional<QString> DesktopHotkey::set(const HotkeyBinding& binding) {
    switch (desktop_) {
    case WaylandDesktop::kde: return assignInPlasma(binding);
    case WaylandDesktop::gnome: return writeToGnome(binding);
    default: describeManualSetup(binding); return std::nullopt;
    }
}

std::optional<QString> DesktopHotkey::assignInPlasma(const HotkeyBinding& binding) {
    note_.reset();
    const auto keys = platform::qtKeyCombination(binding.keyCode, binding.modifiers);
    if (!keys) return QStringLiteral("Plasma can't use that key in a global shortcut. Choose another combo.");
    // Created on first use and kept for later bindings. Connecting again on each assignment would
    // make one key press call press() several times.
    if (!plasma_) {
        plasma_ = std::make_unique<platform::KdeGlobalShortcut>(QStringLiteral("quillory"), entryName,
                                                                QStringLiteral("improve-selection"),
                                                                QStringLiteral("Improve the selected text"));
        connect(plasma_.get(), &platform::KdeGlobalShortcut::pressed, this, &DesktopHotkey::press);
        connect(plasma_.get(), &platform::KdeGlobalShortcut::released, this, &DesktopHotkey::keyReleased);
    }
    const auto assignment = plasma_->assign(*keys);
    using Outcome = platform::KdeGlobalShortcut::Assignment::Outcome;
    switch (assignment.outcome) {
    case Outcome::assigned:
        log_.info(QStringLiteral("Plasma holds the shortcut %1").arg(binding.displayString()));
        return std::nullopt;
    case Outcome::taken:
        log_.info(QStringLiteral("Plasma gives %1 to another action").arg(binding.displayString()));
        // The holder's name is not given in every case, so there is a second wording without it.
        if (!assignment.holderAction.isEmpty())
            return QStringLiteral("Plasma already uses that shortcut for “%1” (%2). ")
                       .arg(assignment.holderAction, assignment.holderComponent) +
                   QStringLiteral("Choose another combo, or change it in System Settings › Shortcuts.");
        return QStringLiteral("Plasma already uses that shortcut. Choose another combo, or change it in System "
                              "Settings › Shortcuts.");
    case Outcome::unavailable: break;
    }
    return QStringLiteral("Couldn't register that shortcut: Plasma's global shortcut service did not take it.");
}

std::optional<QString> DesktopHotkey::readFromGnome(const HotkeyBinding& binding) {
    note_.reset();
    const auto accelerator = platform::gnomeAccelerator(binding.keyCode, binding.modifiers);
    if (!gnome::available() || !accelerator)
        return QStringLiteral("GNOME's keyboard shortcut settings are missing here, so Quillory can't add its "
                              "shortcut.");
    const auto entry = gnome::read();
    // Keys and command must both match. An entry with the right keys that runs a forwarder at
    // another path is reported as not added yet.
    if (entry && gnome::sameKeys(entry->binding, *accelerator) && entry->command == forwarderCommand()) {
        note_ = QStringLiteral("GNOME runs this shortcut for Quillory (Settings › Keyboard › Custom Shortcuts › "
                               "“%1”).")
                    .arg(entry->name);
        return std::nullopt;
    }
    note_ = QStringLiteral("This shortcut is not in GNOME's keyboard shortcuts yet. Choose Change and press the "
                           "keys to add it.");
    return QStringLiteral("Not in GNOME's keyboard shortcuts yet");
}

// Each failure returns before note_ is assigned, so the earlier note stays in place, unlike in
// readFromGnome, which clears it first.
std::optional<QString> DesktopHotkey::writeToGnome(const HotkeyBinding& binding) {
    const auto accelerator = platform::gnomeAccelerator(binding.keyCode, binding.modifiers);
    if (!gnome::available() || !accelerator)
        return QStringLiteral("GNOME's keyboard shortcut settings are missing here, so Quillory can't add its "
                              "shortcut.");
    // Checked before writing, so a conflict leaves GNOME's settings as they were.
    if (const auto holder = gnome::holderOf(*accelerator))
        return QStringLiteral("GNOME already uses that shortcut for “%1” in Settings › Keyboard. ").arg(*holder) +
               chooseAnotherText();
    if (!gnome::write({entryName, forwarderCommand(), *accelerator}))
        return QStringLiteral("Couldn't add that shortcut to GNOME's keyboard shortcuts.");
    log_.info(QStringLiteral("Wrote the GNOME keybinding %1").arg(*accelerator));
    note_ = QStringLiteral("Added to GNOME's keyboard shortcuts as “%1” (Settings › Keyboard › Custom Shortcuts).")
                .arg(entryName);
    return std::nullopt;
}

void DesktopHotkey::describeManualSetup(const HotkeyBinding& binding) {
    if (desktop_ == WaylandDesktop::sway) {
        // Keys that can't be written as a sway line fall through to the general instructions
        // below.
        if (const auto line = platform::swayBindingLine(binding.keyCode, binding.modifiers, forwarder_)) {
            note_ = QStringLiteral("Add this line to your sway configuration, then reload sway:\n%1").arg(*line);
            return;
        }
    }
    note_ = QStringLiteral("Add a shortcut for %1 in your desktop's keyboard settings that runs:\n%2")
                .arg(binding.displayString(), forwarderCommand());
}

// Has an effect only once a Plasma shortcut object exists; a GNOME entry stays in the settings.
// The object itself is kept with its connections, so a later assignment can use it again.
void DesktopHotkey::release() {
    if (!plasma_) return;
    plasma_->release();
    log_.info(QStringLiteral("Plasma no longer holds the shortcut"));
}

void DesktopHotkey::press() {
    // Synthetic keys wait until the user lets go: KWin would mix the
    // user's held Ctrl+Alt into them.
    if (desktop_ == WaylandDesktop::kde) platform::SyntheticKeys::setDesktopShortcutHeld(true);
    // The held mark is set before this test and before any signal, so a slot that sends keys
    // already finds it. A repeat therefore refreshes the mark too, although it emits nothing.
    if (!repeats_.press(clock_())) {
        log_.debug(QStringLiteral("Desktop shortcut repeat ignored"));
        return;
    }
    // A press during a pause is not dropped but goes out as a signal of its own.
    if (paused_) Q_EMIT pressedWhilePaused();
    else Q_EMIT pressed();
}

// Connected to Plasma's release signal alone, so it needs no desktop check. It lets waiting
// synthetic keys go ahead and tells the repeat filter when the key went up.
void DesktopHotkey::keyReleased() {
    platform::SyntheticKeys::setDesktopShortcutHeld(false);
    repeats_.release(clock_());
}

}  // namespace corvane
