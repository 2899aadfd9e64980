#pragma once

#include <QString>

#include <optional>

namespace corvane {

struct StoredSession;

// The texts the account views make of the session and the profile's display
// name.
struct AccountTexts {
    // "Not signed in", for address lines without an address.
    static QString notSignedIn();
    // "Loading profile…", for name lines before the profile is known.
    static QString loadingProfile();

    // The session's e-mail address, when there is a session with one.
    static std::optional<QString> email(const std::optional<StoredSession>& session);
    // The address, or "Not signed in".
    static QString addressLine(const std::optional<StoredSession>& session);
    // The display name trimmed of white space and line breaks; when that is
    // empty, the name made from the e-mail address.
    static QString profileName(const QString& displayName, const std::optional<StoredSession>& session);
    // The same, but trimming only blanks and tabs: a name of line breaks is
    // kept as it is.
    static QString profileNameTrimmingBlanks(const QString& displayName, const std::optional<StoredSession>& session);
    // Blanks and tabs removed from both ends; line breaks stay.
    static QString trimBlanks(const QString& text);
};

}  // namespace corvane
