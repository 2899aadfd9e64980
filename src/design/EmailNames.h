#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// Names made from the signed-in e-mail address when the profile has none.
// Pure; safe from any thread.

// The local part (before the first "@") split at ".", "_" and "-", empty pieces dropped.
QStringList emailNameParts(const std::optional<QString>& address);
// First characters of the first two parts, upper-cased; else the address's first
// character upper-cased; "?" without an address.
QString initialsFromEmail(const std::optional<QString>& address);
// The parts with their first characters upper-cased, joined by blanks; "Quillory" without parts.
QString displayNameFromEmail(const std::optional<QString>& address);
// The first part with its first character upper-cased; empty without parts.
QString firstNameFromEmail(const std::optional<QString>& address);

}  // namespace corvane
