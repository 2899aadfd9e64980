/*
 * Pins how a model tier maps to its stored name and its model id, and how it is read back from
 * settings. The two ways back treat unknown input differently: an unrecognised model id gives
 * balanced, while an unrecognised stored value gives fast.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "account/ModelTier.h"
#include "core/UserDefaults.h"

using namespace corvane;

TEST(ModelTierTest, RawValuesAndModelIdsRoundTrip) {
    const struct {
        ModelTier tier;
        const char* raw;
        const char* modelId;
    } cases[] = {{ModelTier::fast, "fast", "claude-haiku-4-5"},
                 {ModelTier::balanced, "balanced", "claude-sonnet-4-6"},
                 {ModelTier::great, "great", "claude-opus-4-6"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.tier.rawValue(), QLatin1String(c.raw));
        EXPECT_EQ(c.tier.modelId(), QLatin1String(c.modelId));
        EXPECT_EQ(ModelTier::fromRawValue(QLatin1String(c.raw)), c.tier);
        EXPECT_EQ(ModelTier::fromModelId(c.tier.modelId()), c.tier);
    }
    // Raw names match by exact case, and an unknown one gives an empty result, leaving the
    // fallback to the caller.
    EXPECT_FALSE(ModelTier::fromRawValue(QStringLiteral("Fast")).has_value());
    EXPECT_EQ(OutputStyle::fromRawValue(QStringLiteral("detailed")), OutputStyle::detailed);
    EXPECT_FALSE(OutputStyle::fromRawValue(QStringLiteral("verbose")).has_value());
}

TEST(ModelTierTest, FromModelIdRules) {
    // No id at all means fast, but an empty id counts as unknown and gives balanced. Matching is
    // case sensitive, so "claude-Opus-4-6" is not taken for great, and "haiku-and-opus" gives fast
    // because haiku wins when both words occur.
    const struct {
        std::optional<QString> id;
        ModelTier expected;
    } cases[] = {
        {std::nullopt, ModelTier::fast},
        {QStringLiteral(""), ModelTier::balanced},
        {QStringLiteral("claude-Opus-4-6"), ModelTier::balanced},
        {QStringLiteral("haiku-and-opus"), ModelTier::fast},
        {QStringLiteral("something-else"), ModelTier::balanced},
    };
    for (const auto& c : cases) EXPECT_EQ(ModelTier::fromModelId(c.id), c.expected) << c.id.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(ModelTierTest, LoadIsExactAndDefaultsToFast) {
    QTemporaryDir dir;
    // The store's file lies in the temporary directory, which is declared first and so is removed
    // only after the store is destroyed.
    UserDefaults d(dir.path() + QStringLiteral("/p.ini"));
    // Nothing has been written yet, so this is the default for a missing key.
    EXPECT_EQ(ModelTier::load(d), ModelTier::fast);
    const struct {
        const char* stored;
        ModelTier expected;
    } cases[] = {{"balanced", ModelTier::balanced}, {"great", ModelTier::great}, {"Great", ModelTier::fast},
                 {"balanced ", ModelTier::fast},    {"fast", ModelTier::fast},   {"", ModelTier::fast}};
    // The cases share one store, each overwriting the value before it. "Great" and "balanced "
    // with its trailing space both fall back to fast, as nothing is trimmed or case folded.
    for (const auto& c : cases) {
        d.setString(QString::fromLatin1(ModelTier::defaultsKey), QString::fromLatin1(c.stored));
        EXPECT_EQ(ModelTier::load(d), c.expected) << c.stored;
    }
    ModelTier::save(ModelTier::great, d);
    // The last value stored by the loop loads as fast, so great can only come from the save.
    EXPECT_EQ(ModelTier::load(d), ModelTier::great);
    // The standard store is the one the app reads.
    ModelTier::save(ModelTier::balanced);
    EXPECT_EQ(ModelTier::load(), ModelTier::balanced);
}
