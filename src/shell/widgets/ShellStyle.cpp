/*
 * Supplies fixed colours and ready-styled text labels, so callers share one look without repeating
 * fonts and colour roles.
 */
#include "shell/widgets/ShellStyle.h"

#include "design/BrandFont.h"
#include "design/CVText.h"
#include "shell/settings/AccountTexts.h"

namespace corvane {

QColor ShellStyle::red() { return QColor(0xFF, 0x3B, 0x30); }

QColor ShellStyle::destructiveLabel(ColorScheme scheme) {
    return scheme == ColorScheme::Dark ? QColor(0xFF, 0x96, 0x8E) : QColor(0xD7, 0x00, 0x15);
}

// Sets text, font and colour together, so one label can switch between loading and loaded in
// either direction without keeping traces of the other state.
void ShellStyle::setNameLine(CVText* line, bool loaded, const QString& name) {
    line->setText(loaded ? name : AccountTexts::loadingProfile());
    line->setFont(loaded ? brandFont(16, FontWeight::Semibold) : brandFont(13));
    line->setColorRole(loaded ? CVText::primaryStyle() : CVText::secondaryStyle());
}

CVText* ShellStyle::text(const QString& value, qreal size, FontWeight weight, bool secondary, QWidget* parent) {
    auto* label = new CVText(value, parent);
    label->setFont(brandFont(size, weight));
    // Otherwise the label keeps the colour role CVText starts with.
    if (secondary) label->setColorRole(CVText::secondaryStyle());
    return label;
}

}  // namespace corvane
