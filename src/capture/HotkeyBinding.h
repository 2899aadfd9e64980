#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// A key combination: a virtual key code and a modifier mask (command 0x100,
// shift 0x200, option 0x800, control 0x1000).
struct HotkeyBinding {
    quint32 keyCode = 49;
    quint32 modifiers = 0x1800;

    static constexpr quint32 command = 0x100;
    static constexpr quint32 shift = 0x200;
    static constexpr quint32 option = 0x800;
    static constexpr quint32 control = 0x1000;

    // Ctrl+Alt+Space.
    static HotkeyBinding defaultBinding() { return {}; }

    // "Ctrl+Alt+Shift+Super+<key>" with only the modifiers that are set.
    QString displayString() const;
    // The display string's parts, one key cap each.
    QStringList keyCaps() const;
    static QString keyName(quint32 keyCode);

    // The main hotkey in the user defaults.
    static void save(const HotkeyBinding& binding);
    static HotkeyBinding load();

    // {"keyCode": n, "modifiers": n}; both required, unsigned 32-bit integers.
    QJsonObject toJson() const;
    static std::optional<HotkeyBinding> fromJson(const QJsonValue& value);

    friend bool operator==(const HotkeyBinding&, const HotkeyBinding&) = default;
};

}  // namespace corvane
