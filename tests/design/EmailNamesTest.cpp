/*
 * Checks how an email address is turned into name parts, a display name, initials and a first
 * name. One table holds the expected result of all four functions for each address, so a row shows
 * how they agree on the same split. It covers absent and empty addresses, repeated separators and
 * characters made of several code points.
 */
#include <gtest/gtest.h>

#include "design/EmailNames.h"

using namespace corvane;

TEST(EmailNames, TableOfAddresses) {
    struct Case {
        std::optional<QString> address;
        // The text before the first @, split at dots, underscores and hyphens with empty pieces
        // dropped; a plus sign does not split. Without an @ there are no parts.
        QStringList parts;
        const char* display;
        const char* initials;
        const char* first;
    };
    const auto s = [](const char* t) { return std::optional<QString>(QString::fromUtf8(t)); };
    const Case cases[] = {
        {s("sales.team-2@x.com"), {"sales", "team", "2"}, "Sales Team 2", "ST", "Sales"},
        {s("one.two.three@x.com"), {"one", "two", "three"}, "One Two Three", "OT", "One"},
        {s("iOS_dev@x.com"), {"iOS", "dev"}, "IOS Dev", "ID", "IOS"},
        {s("2fa.team@x.com"), {"2fa", "team"}, "2fa Team", "2T", "2fa"},
        {s("news+tag@x.com"), {"news+tag"}, "News+tag", "N", "News+tag"},
        {s("__a..b--@x.com"), {"a", "b"}, "A B", "AB", "A"},
        {s("...@x.com"), {}, "Quillory", ".", ""},
        {s("@x.com"), {}, "Quillory", "@", ""},
        {s("admin"), {}, "Quillory", "A", ""},
        {s("first@second@x.com"), {"first"}, "First", "F", "First"},
        {std::nullopt, {}, "Quillory", "?", ""},
        {s(""), {}, "Quillory", "?", ""},
        {s("\u00DFtefan.maier@x.de"), {"\u00DFtefan", "maier"}, "SStefan Maier", "SSM", "SStefan"},
        // A first character made of several code points stays whole.
        {s("e\u0301lise.dupont@x.fr"), {"e\u0301lise", "dupont"}, "E\u0301lise Dupont", "E\u0301D", "E\u0301lise"},
        {s("\U0001F469\u200D\U0001F4BB.dev@x.io"), {"\U0001F469\u200D\U0001F4BB", "dev"},
         "\U0001F469\u200D\U0001F4BB Dev", "\U0001F469\u200D\U0001F4BBD", "\U0001F469\u200D\U0001F4BB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(emailNameParts(c.address), c.parts);
        EXPECT_EQ(displayNameFromEmail(c.address), QString::fromUtf8(c.display));
        EXPECT_EQ(initialsFromEmail(c.address), QString::fromUtf8(c.initials));
        EXPECT_EQ(firstNameFromEmail(c.address), QString::fromUtf8(c.first));
    }
}
