#pragma once

#include <QColor>
#include <QString>

#include "design/BrandFont.h"
#include "design/Theme.h"

class QWidget;

namespace corvane {

class CVText;

// Colours and small text pieces shared by the shell, its popup and pages.
struct ShellStyle {
    // The desktop red of destructive buttons and error lines.
    static QColor red();
    // The label of a destructive button ("Sign Out…"): a red that reads at
    // 4.5:1 on a bordered button in either scheme.
    static QColor destructiveLabel(ColorScheme scheme);
    // Error lines: red at 90 %.
    static QColor errorRed() { return theme::withOpacity(red(), 0.9); }
    // A text in the brand font at `size` and `weight`, secondary when asked.
    // A profile card's name line: the name in 16 semibold once the profile is
    // loaded, else "Loading profile…" in 13 regular, secondary.
    static void setNameLine(CVText* line, bool loaded, const QString& name);
    static CVText* text(const QString& text, qreal size, FontWeight weight, bool secondary, QWidget* parent = nullptr);
};

}  // namespace corvane
