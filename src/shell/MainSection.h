#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// The pages of the signed-in main window. The raw value is the section's
// identity.
enum class MainSection { home, memories, promptEngineering, history, insights, settings, account };

QString rawValue(MainSection section);
// One of the seven raw values, else nothing.
std::optional<MainSection> mainSectionFromRaw(const QString& raw);
QString title(MainSection section);
// The symbol name of the section's icon.
QString icon(MainSection section);
// Every section in declaration order.
QList<MainSection> allMainSections();
// The sections the sidebar lists: home, memories, prompt, history.
QList<MainSection> sidebarSections();

}  // namespace corvane
