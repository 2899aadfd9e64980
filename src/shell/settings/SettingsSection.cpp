/*
 * Supplies the settings popup's section list, texts and symbol; as there is one section, the
 * lookups ignore their argument.
 */
#include "shell/settings/SettingsSection.h"

namespace corvane {

using namespace Qt::StringLiterals;

QString rawValue(SettingsSection) { return u"account"_s; }

// The match is exact and case-sensitive: "account" gives the section, "Account" gives nullopt.
std::optional<SettingsSection> settingsSectionFromRaw(const QString& raw) {
    if (raw == "account"_L1) return SettingsSection::account;
    return std::nullopt;
}

QString title(SettingsSection) { return u"Account"_s; }

QString symbol(SettingsSection) { return u"person.crop.circle"_s; }

QString subtitle(SettingsSection) { return u"Your profile and sign-in on this computer."_s; }

QList<SettingsSection> allSettingsSections() { return {SettingsSection::account}; }

}  // namespace corvane
