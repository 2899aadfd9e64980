/*
 * Translates the stored appearance choice to and from text and hands it to Appearance as a forced
 * scheme, or as none for System.
 */
#include "design/AppearancePreference.h"

#include "core/UserDefaults.h"
#include "design/Appearance.h"

namespace corvane {

QString AppearancePreference::rawValue() const {
    switch (value_) {
    case Light: return QStringLiteral("light");
    case Dark: return QStringLiteral("dark");
    case System: break;
    }
    return QStringLiteral("system");
}

std::optional<AppearancePreference> AppearancePreference::fromRawValue(const QString& raw) {
    // Compares with what rawValue() writes, so both directions share one spelling. Case counts:
    // "Dark" gives nothing.
    for (const auto& candidate : allCases())
        if (candidate.rawValue() == raw) return candidate;
    return std::nullopt;
}

QList<AppearancePreference> AppearancePreference::allCases() { return {System, Light, Dark}; }

AppearancePreference AppearancePreference::load() {
    // A missing entry equals neither text and falls through to System.
    const auto stored = UserDefaults::standard().string(defaultsKey);
    if (stored == QLatin1String("dark")) return Dark;
    if (stored == QLatin1String("light")) return Light;
    return System;
}

void AppearancePreference::apply(AppearancePreference preference) {
    auto& appearance = Appearance::instance();
    // Runs for forced choices too, so the desktop's scheme is already being followed when the user
    // returns to System.
    appearance.install();
    switch (preference.value()) {
    case Light: appearance.setForcedScheme(ColorScheme::Light); break;
    case Dark: appearance.setForcedScheme(ColorScheme::Dark); break;
    case System: appearance.setForcedScheme(std::nullopt); break;
    }
}

}  // namespace corvane
