#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// The sections of the settings popup; the raw value is the identity.
enum class SettingsSection { account };

QString rawValue(SettingsSection section);
std::optional<SettingsSection> settingsSectionFromRaw(const QString& raw);
QString title(SettingsSection section);
QString symbol(SettingsSection section);
QString subtitle(SettingsSection section);
QList<SettingsSection> allSettingsSections();

}  // namespace corvane
