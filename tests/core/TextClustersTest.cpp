#include <gtest/gtest.h>

#include "core/TextClusters.h"

using namespace corvane;

namespace {

// What a person counts as one character: a flag, an emoji with a skin tone,
// a letter with its combining mark, a carriage return with its line feed.
TEST(TextClustersTest, CountsCutsAndSplitsWholeCharacters) {
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    const QString thumb = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    const QString e = QStringLiteral("e\u0301");
    const struct {
        const char* name;
        QString text;
        QStringList characters;
    } cases[] = {
        {"empty", QString(), {}},
        {"plain", QStringLiteral("abc"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {"flag and tone", flag + thumb, {flag, thumb}},
        {"combining mark", e + QStringLiteral("x"), {e, QStringLiteral("x")}},
        {"line break pair", QStringLiteral("a\r\nb"), {QStringLiteral("a"), QStringLiteral("\r\n"), QStringLiteral("b")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextClusters::split(c.text), c.characters);
        EXPECT_EQ(TextClusters::count(c.text), c.characters.size());
        EXPECT_EQ(TextClusters::left(c.text, 1), c.characters.value(0));
        EXPECT_EQ(TextClusters::left(c.text, 99), c.text);
        EXPECT_TRUE(TextClusters::isShorterThan(c.text, int(c.characters.size()) + 1));
        EXPECT_FALSE(TextClusters::isShorterThan(c.text, int(c.characters.size())));
    }
}

}  // namespace
