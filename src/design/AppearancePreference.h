#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// The user's choice between following the desktop's light or dark look and
// forcing one of them; stored under "Corvane.appAppearance".
class AppearancePreference {
public:
    enum Value { System, Light, Dark };

    constexpr AppearancePreference(Value value = System) : value_(value) {}
    constexpr Value value() const { return value_; }
    constexpr operator Value() const { return value_; }

    // "system", "light", "dark".
    QString rawValue() const;
    // Exactly the three raw values; anything else gives nothing.
    static std::optional<AppearancePreference> fromRawValue(const QString& raw);
    static QList<AppearancePreference> allCases();

    static inline const QString defaultsKey = QStringLiteral("Corvane.appAppearance");

    // "dark" gives dark, "light" gives light, anything else (missing, "system",
    // any other text) gives system. Nothing is written back.
    static AppearancePreference load();
    // Applies the choice to the whole application at once.
    static void apply(AppearancePreference preference);

private:
    Value value_;
};

}  // namespace corvane
