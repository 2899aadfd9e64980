/*
 * Formats a hotkey failure as its kind's name with the status number in parentheses.
 */
#include "capture/HotkeyError.h"

namespace corvane {

QString HotkeyError::description() const {
    const char* name = kind == Kind::registrationFailed ? "registrationFailed" : "handlerInstallFailed";
    return QStringLiteral("%1(%2)").arg(QLatin1StringView(name)).arg(status);
}

}  // namespace corvane
