#pragma once

#include <QString>

namespace corvane {

// Why a hotkey could not be registered, with the status that caused it.
struct HotkeyError {
    enum class Kind { registrationFailed, handlerInstallFailed };
    Kind kind;
    qint32 status;

    static HotkeyError registrationFailed(qint32 status) { return {Kind::registrationFailed, status}; }
    static HotkeyError handlerInstallFailed(qint32 status) { return {Kind::handlerInstallFailed, status}; }

    // "registrationFailed(-9878)".
    QString description() const;

    friend bool operator==(const HotkeyError&, const HotkeyError&) = default;
};

}  // namespace corvane
