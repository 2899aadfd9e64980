#pragma once

#include <QString>

#include <array>
#include <optional>

namespace corvane {

class UserDefaults;

// The model tier of improve and refine requests: "fast", "balanced", "great".
class ModelTier {
public:
    enum Value { fast, balanced, great };

    constexpr ModelTier(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    static constexpr std::array<Value, 3> allCases{fast, balanced, great};

    // Exact, case-sensitive raw value; anything else gives no tier.
    static std::optional<ModelTier> fromRawValue(const QString& raw);
    QString rawValue() const;
    QString id() const { return rawValue(); }
    // The service's model id for this tier ("default_model").
    QString modelId() const;

    // "Corvane.modelTier" in the standard preferences.
    static constexpr const char* defaultsKey = "Corvane.modelTier";
    static void save(ModelTier tier);
    static void save(ModelTier tier, UserDefaults& defaults);
    // Exactly "balanced" or "great" give those tiers; anything else is fast.
    static ModelTier load();
    static ModelTier load(const UserDefaults& defaults);
    // Maps a service model id back to a tier: none or "haiku" -> fast,
    // "opus" -> great, anything else -> balanced. Case-sensitive.
    static ModelTier fromModelId(const std::optional<QString>& modelId);

private:
    Value value_;
};

// The preferred output style: "terse", "standard", "detailed".
class OutputStyle {
public:
    enum Value { terse, standard, detailed };

    constexpr OutputStyle(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    static constexpr std::array<Value, 3> allCases{terse, standard, detailed};

    static std::optional<OutputStyle> fromRawValue(const QString& raw);
    QString rawValue() const;
    QString id() const { return rawValue(); }

private:
    Value value_;
};

}  // namespace corvane
