#include "capture/SyntheticKeystrokes.h"

#include "capture/AppClassification.h"
#include "core/Log.h"
#include "platform/KeyTable.h"
#include "platform/SyntheticKeys.h"
#include "platform/Workspace.h"

#include <X11/keysym.h>

namespace corvane {
namespace {

std::optional<TerminalPaste> frontmostTerminal() {
    auto app = platform::Workspace::frontmostApplication();
    return app ? terminalPaste(app->appId) : std::nullopt;
}

QCoro::Task<> send(quint16 keyCode, quint64 flags) {
    if (!co_await platform::SyntheticKeys::waitForUserKeysUp()) {
        static const Log log("capture");
        log.debug(QStringLiteral("Keys still held after 2 s; sending synthetic keys anyway"));
    }
    const auto chord = keyChordFor(keyCode, flags, frontmostTerminal());
    if (chord) platform::SyntheticKeys::sendChord(chord->modifierKeysyms, chord->keysym);
}

}  // namespace

std::optional<KeyChord> keyChordFor(quint16 keyCode, quint64 flags, std::optional<TerminalPaste> terminal) {
    const bool command = flags & EventFlag::command;
    if (terminal && command) {
        if (keyCode != KeyCode::v) return std::nullopt;
        if (*terminal == TerminalPaste::shiftInsert) return KeyChord{{XK_Shift_L}, XK_Insert};
        return KeyChord{{XK_Control_L, XK_Shift_L}, XK_v};
    }
    const auto keysym = platform::KeyTable::keysymForKeyCode(keyCode);
    if (!keysym) return std::nullopt;
    KeyChord chord;
    chord.keysym = *keysym;
    if (command || (flags & EventFlag::control)) chord.modifierKeysyms.push_back(XK_Control_L);
    if (flags & EventFlag::option) chord.modifierKeysyms.push_back(XK_Alt_L);
    if (flags & EventFlag::shift) chord.modifierKeysyms.push_back(XK_Shift_L);
    return chord;
}

QCoro::Task<> postKeystroke(quint16 keyCode, quint64 flags) {
    co_await send(keyCode, flags);
}

QCoro::Task<> postCommandChord(quint16 keyCode) {
    co_await send(keyCode, EventFlag::command);
}

}  // namespace corvane
