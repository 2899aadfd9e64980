/*
 * Turns a key code and flag bits into an X key chord and sends it. Both post functions go through
 * send(), which waits for the user's own keys to come up, has keyChordFor() choose the keysyms for
 * the application in front, and passes them to SyntheticKeys. The result is false when there is no
 * chord for the key or it could not be sent.
 */
#include "capture/SyntheticKeystrokes.h"

#include "capture/AppClassification.h"
#include "core/Log.h"
#include "platform/KeyTable.h"
#include "platform/SyntheticKeys.h"
#include "platform/Workspace.h"

#include <X11/keysym.h>

namespace corvane {
namespace {

std::optional<PasteChord> frontmostOwnKeys() {
    auto app = platform::Workspace::frontmostApplication();
    return app ? pasteChordOf(app->appId) : std::nullopt;
}

QCoro::Task<bool> send(quint16 keyCode, quint64 flags) {
    static const Log log("capture");
    if (!co_await platform::SyntheticKeys::waitForUserKeysUp())
        log.debug(QStringLiteral("Keys still held after 2 s; sending synthetic keys anyway"));
    // The application in front is looked up after the wait, so a focus change during it still gets
    // the right chord.
    const auto chord = keyChordFor(keyCode, flags, frontmostOwnKeys());
    if (!chord) co_return false;
    if (platform::SyntheticKeys::sendChord(chord->modifierKeysyms, chord->keysym)) co_return true;
    log.error(QStringLiteral("Could not send the key chord (key code %1, flags 0x%2): the keyboard layout has no key for it")
                  .arg(keyCode)
                  .arg(flags, 0, 16));
    co_return false;
}

}  // namespace

std::optional<KeyChord> keyChordFor(quint16 keyCode, quint64 flags, std::optional<PasteChord> ownKeys) {
    const bool command = flags & EventFlag::command;
    if (ownKeys && command) {
        // With a paste chord of its own, the application gets no other command key: command with
        // `a` yields no chord, and send() returns false.
        if (keyCode != KeyCode::v) return std::nullopt;
        switch (*ownKeys) {
        case PasteChord::shiftInsert: return KeyChord{{XK_Shift_L}, XK_Insert};
        case PasteChord::controlY: return KeyChord{{XK_Control_L}, XK_y};
        case PasteChord::controlShiftV: break;
        }
        return KeyChord{{XK_Control_L, XK_Shift_L}, XK_v};
    }
    const auto keysym = platform::KeyTable::keysymForKeyCode(keyCode);
    if (!keysym) return std::nullopt;
    KeyChord chord;
    chord.keysym = *keysym;
    // Command and control share one Control key, so setting both still pushes it once.
    if (command || (flags & EventFlag::control)) chord.modifierKeysyms.push_back(XK_Control_L);
    if (flags & EventFlag::option) chord.modifierKeysyms.push_back(XK_Alt_L);
    if (flags & EventFlag::shift) chord.modifierKeysyms.push_back(XK_Shift_L);
    return chord;
}

QCoro::Task<bool> postKeystroke(quint16 keyCode, quint64 flags) {
    const bool sent = co_await send(keyCode, flags);
    co_return sent;
}

QCoro::Task<bool> postCommandChord(quint16 keyCode) {
    const bool sent = co_await send(keyCode, EventFlag::command);
    co_return sent;
}

}  // namespace corvane
