#pragma once

#include <QCoroTask>
#include <QtGlobal>

#include <optional>
#include <vector>

#include "capture/AppClassification.h"

namespace corvane {

// Virtual key codes and event flags of the synthetic keys (the stored form of
// the original desktop; KeyTable maps them to X keysyms).
namespace KeyCode {
inline constexpr quint16 a = 0;
inline constexpr quint16 c = 8;
inline constexpr quint16 v = 9;
inline constexpr quint16 e = 14;
inline constexpr quint16 u = 32;
inline constexpr quint16 deleteBackward = 51;
}  // namespace KeyCode

namespace EventFlag {
inline constexpr quint64 shift = 0x20000;
inline constexpr quint64 control = 0x40000;
inline constexpr quint64 option = 0x80000;
inline constexpr quint64 command = 0x100000;
}  // namespace EventFlag

// The X keys a keystroke becomes. Command is Control. An application with
// keys of its own (given by its paste chord: the terminals, Emacs) gets
// Command-V as the paste chord it binds, and no other Command key at all: a
// terminal's Control-C is an interrupt (even Control-Shift-C arrives as ^C in
// xterm), and Emacs takes Control-C as a prefix.
struct KeyChord {
    std::vector<quint32> modifierKeysyms;
    quint32 keysym = 0;
};
std::optional<KeyChord> keyChordFor(quint16 keyCode, quint64 flags, std::optional<PasteChord> ownKeys);

// One key press and release with the given modifiers held, sent to the
// focused window. First waits (at most 2 s) until the user has let go of the
// hotkey and modifier keys. False when nothing was sent: the application in
// front has no such chord, or the keyboard layout has no key for it (logged).
QCoro::Task<bool> postKeystroke(quint16 keyCode, quint64 flags);

// Command + key as a whole chord (modifier down, key down and up, modifier
// up), with the same wait and answer.
QCoro::Task<bool> postCommandChord(quint16 keyCode);

}  // namespace corvane
