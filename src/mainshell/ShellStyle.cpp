/*
 * Supplies shell widgets with their red, a scheme-dependent divider tint and ready-styled text
 * labels.
 */
#include "mainshell/ShellStyle.h"

#include "design/BrandFont.h"
#include "design/CVText.h"

namespace corvane {

QColor ShellStyle::red() { return QColor(0xFF, 0x3B, 0x30); }

QColor ShellStyle::divider(ColorScheme scheme) {
    return scheme == ColorScheme::Dark ? theme::white(0.08) : theme::black(0.07);
}

// Unless secondary is set, the label keeps the colour role CVText starts with.
CVText* ShellStyle::text(const QString& value, qreal size, FontWeight weight, bool secondary, QWidget* parent) {
    auto* label = new CVText(value, parent);
    label->setFont(brandFont(size, weight));
    if (secondary) label->setColorRole(CVText::secondaryStyle());
    return label;
}

}  // namespace corvane
