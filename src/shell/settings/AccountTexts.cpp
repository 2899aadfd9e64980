/*
 * Turns the stored session and the profile's display name into the strings the account views show.
 * The functions keep no state, and each is worked out from its arguments alone. A missing session
 * passes through email() as an empty optional and ends as a fixed text or goes to
 * displayNameFromEmail().
 */
#include "shell/settings/AccountTexts.h"

#include "account/StoredSession.h"
#include "design/EmailNames.h"

namespace corvane {

using namespace Qt::StringLiterals;

QString AccountTexts::notSignedIn() { return u"Not signed in"_s; }

QString AccountTexts::loadingProfile() { return u"Loading profile…"_s; }

std::optional<QString> AccountTexts::email(const std::optional<StoredSession>& session) {
    if (!session) return std::nullopt;
    return session->email;
}

QString AccountTexts::addressLine(const std::optional<StoredSession>& session) {
    return email(session).value_or(notSignedIn());
}

QString AccountTexts::profileName(const QString& displayName, const std::optional<StoredSession>& session) {
    const QString trimmed = displayName.trimmed();
    return trimmed.isEmpty() ? displayNameFromEmail(email(session)) : trimmed;
}

QString AccountTexts::profileNameTrimmingBlanks(const QString& displayName,
                                                const std::optional<StoredSession>& session) {
    const QString trimmed = trimBlanks(displayName);
    return trimmed.isEmpty() ? displayNameFromEmail(email(session)) : trimmed;
}

QString AccountTexts::trimBlanks(const QString& text) {
    // A tab is a control character, not a Separator_Space, so it needs its own test; line feeds
    // are control characters too and therefore stay.
    const auto isBlank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    // `end` is one past the last kept character. If the text is all blanks, `start` meets `end`
    // and the result is empty.
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start))) ++start;
    while (end > start && isBlank(text.at(end - 1))) --end;
    return text.mid(start, end - start);
}

}  // namespace corvane
