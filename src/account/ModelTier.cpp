/*
 * Converts model tiers and output styles to and from their text names, and keeps the chosen tier
 * in the preferences. save() writes rawValue() under defaultsKey and load() compares the stored
 * text with the same names, so a renamed tier must change in rawValue(), fromRawValue() and load()
 * alike. Unknown text gives nothing from fromRawValue(), while load() falls back to fast.
 */
#include "account/ModelTier.h"

#include "core/UserDefaults.h"

namespace corvane {

std::optional<ModelTier> ModelTier::fromRawValue(const QString& raw) {
    if (raw == QLatin1String("fast")) return ModelTier(fast);
    if (raw == QLatin1String("balanced")) return ModelTier(balanced);
    if (raw == QLatin1String("great")) return ModelTier(great);
    return std::nullopt;
}

QString ModelTier::rawValue() const {
    switch (value_) {
    case fast: return QStringLiteral("fast");
    case balanced: return QStringLiteral("balanced");
    case great: return QStringLiteral("great");
    }
    // Reached only when value_ holds none of the enumerators, for example after a cast from an
    // integer.
    return QStringLiteral("fast");
}

QString ModelTier::modelId() const {
    switch (value_) {
    case fast: return QStringLiteral("claude-haiku-4-5");
    case balanced: return QStringLiteral("claude-sonnet-4-6");
    case great: return QStringLiteral("claude-opus-4-6");
    }
    return QStringLiteral("claude-haiku-4-5");
}

void ModelTier::save(ModelTier tier) { save(tier, UserDefaults::standard()); }

void ModelTier::save(ModelTier tier, UserDefaults& defaults) {
    defaults.setString(QString::fromLatin1(defaultsKey), tier.rawValue());
}

ModelTier ModelTier::load() { return load(UserDefaults::standard()); }

ModelTier ModelTier::load(const UserDefaults& defaults) {
    const auto stored = defaults.string(QString::fromLatin1(defaultsKey));
    if (stored == QLatin1String("balanced")) return balanced;
    if (stored == QLatin1String("great")) return great;
    return fast;
}

ModelTier ModelTier::fromModelId(const std::optional<QString>& modelId) {
    if (!modelId) return fast;
    // Matching a part of the id keeps the tier when the rest of it differs: "claude-opus-4-6"
    // contains "opus" and gives great, while "claude-sonnet-4-6" passes both tests and ends as
    // balanced.
    if (modelId->contains(QLatin1String("haiku"))) return fast;
    if (modelId->contains(QLatin1String("opus"))) return great;
    return balanced;
}

std::optional<OutputStyle> OutputStyle::fromRawValue(const QString& raw) {
    if (raw == QLatin1String("terse")) return OutputStyle(terse);
    if (raw == QLatin1String("standard")) return OutputStyle(standard);
    if (raw == QLatin1String("detailed")) return OutputStyle(detailed);
    return std::nullopt;
}

QString OutputStyle::rawValue() const {
    switch (value_) {
    case terse: return QStringLiteral("terse");
    case standard: return QStringLiteral("standard");
    case detailed: return QStringLiteral("detailed");
    }
    // The fallback here is the middle style, not the first one as for tiers.
    return QStringLiteral("standard");
}

}  // namespace corvane
