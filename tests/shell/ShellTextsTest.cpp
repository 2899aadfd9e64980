/*
 * Compares the shell's section and account texts with tables of expected values, calling plain
 * functions without opening a window. The first test takes each main section to its raw value,
 * title and icon and the raw value back to the section, then checks the section lists. The second
 * gives display names and sessions, built by one helper, to two ways of trimming a name and to the
 * address line.
 */
#include <gtest/gtest.h>

#include "account/StoredSession.h"
#include "shell/settings/AccountTexts.h"
#include "shell/MainSection.h"
#include "shell/settings/SettingsSection.h"

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

// A nullopt email gives a session that exists but has no address, a separate case from having no
// session.
std::optional<StoredSession> sessionWith(std::optional<QString> email) {
    StoredSession s;
    s.accessToken = u"a"_s;
    s.refreshToken = u"r"_s;
    s.email = std::move(email);
    return s;
}

}  // namespace

TEST(MainSectionTest, RawValuesTitlesAndIconsRoundTrip) {
    const struct {
        MainSection section;
        const char* raw;
        const char* title;
        const char* icon;
    } table[] = {
        {MainSection::home, "home", "Home", "square.grid.2x2"},
        {MainSection::memories, "memories", "Memories", "brain.head.profile"},
        {MainSection::promptEngineering, "promptEngineering", "Prompt", "sparkles"},
        {MainSection::history, "history", "History", "clock.arrow.circlepath"},
        {MainSection::insights, "insights", "Insights", "chart.bar.xaxis"},
        {MainSection::settings, "settings", "Settings", "gearshape"},
        {MainSection::account, "account", "Account", "person.crop.circle"},
    };
    // The row order matters: allMainSections() must return this same sequence, so a new section
    // needs its row in the matching place.
    QList<MainSection> order;
    for (const auto& row : table) {
        order.append(row.section);
        EXPECT_EQ(rawValue(row.section), QString::fromLatin1(row.raw));
        EXPECT_EQ(title(row.section), QString::fromLatin1(row.title));
        EXPECT_EQ(icon(row.section), QString::fromLatin1(row.icon));
        EXPECT_EQ(mainSectionFromRaw(QString::fromLatin1(row.raw)), row.section);
    }
    EXPECT_EQ(allMainSections(), order);
    // The lookup is exact: a title, a shortened value or a trailing blank finds no section.
    for (const auto raw : {u""_s, u"Home"_s, u"prompt"_s, u"home "_s}) EXPECT_FALSE(mainSectionFromRaw(raw)) << raw.toStdString();
    EXPECT_EQ(sidebarSections(), (QList<MainSection>{MainSection::home, MainSection::memories,
                                                     MainSection::promptEngineering, MainSection::history}));

    EXPECT_EQ(allSettingsSections(), QList<SettingsSection>{SettingsSection::account});
    EXPECT_EQ(settingsSectionFromRaw(u"account"_s), SettingsSection::account);
    EXPECT_FALSE(settingsSectionFromRaw(u"general"_s));
    EXPECT_EQ(subtitle(SettingsSection::account), u"Your profile and sign-in on this computer."_s);
}

TEST(AccountTextsTest, NamesFallBackToTheAddressByTheirOwnTrimRules) {
    const auto ada = sessionWith(u"ada.lovelace@example.com"_s);
    // A name that trims to nothing falls back to the session's address, and without an address to
    // a fixed name. "\n\n" parts the two rules: the first trims it to empty and gives "Ada
    // Lovelace", the second keeps both line breaks and so never falls back.
    const struct {
        QString displayName;
        std::optional<StoredSession> session;
        QString profileName;          // white space and line breaks trimmed
        QString blanksTrimmedName;    // only blanks and tabs trimmed
    } table[] = {
        {u"  Ada  "_s, ada, u"Ada"_s, u"Ada"_s},
        {u""_s, ada, u"Ada Lovelace"_s, u"Ada Lovelace"_s},
        {u" \t "_s, ada, u"Ada Lovelace"_s, u"Ada Lovelace"_s},
        {u"\n\n"_s, ada, u"Ada Lovelace"_s, u"\n\n"_s},
        {u" \nAda\n "_s, ada, u"Ada"_s, u"\nAda\n"_s},
        {u""_s, std::nullopt, u"Quillory"_s, u"Quillory"_s},
        {u""_s, sessionWith(std::nullopt), u"Quillory"_s, u"Quillory"_s},
    };
    for (const auto& row : table) {
        EXPECT_EQ(AccountTexts::profileName(row.displayName, row.session), row.profileName);
        EXPECT_EQ(AccountTexts::profileNameTrimmingBlanks(row.displayName, row.session), row.blanksTrimmedName);
    }
    // A session without an address reads the same as no session.
    EXPECT_EQ(AccountTexts::addressLine(ada), u"ada.lovelace@example.com"_s);
    EXPECT_EQ(AccountTexts::addressLine(sessionWith(std::nullopt)), u"Not signed in"_s);
    EXPECT_EQ(AccountTexts::addressLine(std::nullopt), u"Not signed in"_s);
}
