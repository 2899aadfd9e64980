#pragma once

#include <QString>

#include <optional>

namespace corvane::platform {

// The app's custom keybinding in GNOME's keyboard settings (GSettings, the
// same entries Settings › Keyboard › Custom Shortcuts writes). GNOME Shell
// runs its command on every press, whatever window has the keyboard.
namespace gnome_keybinding {

// The entry's path under the media-keys custom keybindings.
inline constexpr const char* entryPath = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/quillory/";

struct Entry {
    QString name;
    QString command;
    QString binding;  // "<Control><Alt>space"
};

// False when GNOME's keybinding schemas are not installed.
bool available();
// The app's entry when it is in the list GNOME reads.
std::optional<Entry> read();

// Who else uses `accelerator` in GNOME's keyboard settings: the name of the
// custom shortcut or the description of the built-in one; none when free.
std::optional<QString> holderOf(const QString& accelerator);

// Writes the entry and adds it to the list; false when GSettings refused.
bool write(const Entry& entry);

// Two accelerators GNOME reads as the same keys ("<Primary><Alt>Space" and
// "<Alt><Control>space").
bool sameKeys(const QString& a, const QString& b);

}  // namespace gnome_keybinding
}  // namespace corvane::platform
