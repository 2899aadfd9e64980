/*
 * Keeps the sections' raw values, titles and icon names in one table, so that the lookups, the
 * parser and the full list below read the same rows. A new section needs its enum value and a row
 * here; the sidebar's shorter list is kept by hand.
 */
#include "shell/MainSection.h"

namespace corvane {

using namespace Qt::StringLiterals;

namespace {

struct SectionInfo {
    MainSection section;
    const char* raw;
    const char* title;
    const char* icon;
};

constexpr SectionInfo kSections[] = {
    {MainSection::home, "home", "Home", "square.grid.2x2"},
    {MainSection::memories, "memories", "Memories", "brain.head.profile"},
    {MainSection::promptEngineering, "promptEngineering", "Prompt", "sparkles"},
    {MainSection::history, "history", "History", "clock.arrow.circlepath"},
    {MainSection::insights, "insights", "Insights", "chart.bar.xaxis"},
    {MainSection::settings, "settings", "Settings", "gearshape"},
    {MainSection::account, "account", "Account", "person.crop.circle"},
};

// A section with no row falls back to the first one, home, so the returned reference is valid for
// any input.
const SectionInfo& info(MainSection section) {
    for (const auto& entry : kSections)
        if (entry.section == section) return entry;
    return kSections[0];
}

}  // namespace

QString rawValue(MainSection section) { return QString::fromLatin1(info(section).raw); }

// The match is exact and case-sensitive: "history" gives a section, "History" gives nullopt.
std::optional<MainSection> mainSectionFromRaw(const QString& raw) {
    for (const auto& entry : kSections)
        if (raw == QLatin1String(entry.raw)) return entry.section;
    return std::nullopt;
}

QString title(MainSection section) { return QString::fromLatin1(info(section).title); }

QString icon(MainSection section) { return QString::fromLatin1(info(section).icon); }

QList<MainSection> allMainSections() {
    QList<MainSection> all;
    for (const auto& entry : kSections) all.append(entry.section);
    return all;
}

QList<MainSection> sidebarSections() {
    return {MainSection::home, MainSection::memories, MainSection::promptEngineering, MainSection::history};
}

}  // namespace corvane
