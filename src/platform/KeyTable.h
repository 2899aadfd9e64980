#pragma once

#include <QtGlobal>
#include <Qt>

#include <optional>

namespace corvane::platform {

// The stored form of a key combination is a virtual key code of the original
// keyboard layout plus a four-bit modifier mask (command 0x100, shift 0x200,
// option 0x800, control 0x1000). This table maps them to X keysyms, X modifier
// masks and Qt keys: control = Control, option = Alt (Mod1), shift = Shift,
// command = Super (Mod4).
class KeyTable {
public:
    static constexpr quint32 commandMask = 0x100;
    static constexpr quint32 shiftMask = 0x200;
    static constexpr quint32 optionMask = 0x800;
    static constexpr quint32 controlMask = 0x1000;
    static constexpr quint32 allModifiers = commandMask | shiftMask | optionMask | controlMask;

    // X core modifier bits.
    static constexpr quint16 xShift = 0x0001;   // ShiftMask
    static constexpr quint16 xLock = 0x0002;    // LockMask
    static constexpr quint16 xControl = 0x0004; // ControlMask
    static constexpr quint16 xMod1 = 0x0008;    // Alt
    static constexpr quint16 xMod4 = 0x0040;    // Super

    static std::optional<quint32> keysymForKeyCode(quint32 keyCode);
    static std::optional<quint32> keyCodeForKeysym(quint32 keysym);
    static std::optional<quint32> keyCodeForQtKey(int qtKey);

    static quint16 xModifiers(quint32 modifierMask);
    static quint32 modifierMask(quint16 xModifiers);
    static quint32 modifierMask(Qt::KeyboardModifiers modifiers);
};

}  // namespace corvane::platform
