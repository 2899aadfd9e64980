/*
 * Turns one flag into the wording, symbol and tint of a capsule, which the base class asks for
 * through look().
 */
#include "design/CVRewriteKindBadge.h"

#include "design/BrandFont.h"

namespace corvane {

// isRefine_ has no default in the class, so this call gives it its first value along with the
// accessible name.
CVRewriteKindBadge::CVRewriteKindBadge(bool isRefine, QWidget* parent) : CVCapsuleBadge(parent) { setRefine(isRefine); }

void CVRewriteKindBadge::setRefine(bool isRefine) {
    isRefine_ = isRefine;
    setAccessibleName(isRefine ? QStringLiteral("Refine") : QStringLiteral("Improve"));
    // The two kinds carry different words and symbols, so layouts are told to ask for the size
    // again.
    updateGeometry();
    update();
}

QColor CVRewriteKindBadge::color(bool isRefine, ColorScheme scheme) {
    return isRefine ? theme::systemOrange() : theme::accent(scheme);
}

CVCapsuleBadge::Look CVRewriteKindBadge::look(ColorScheme scheme) const {
    const QColor c = color(isRefine_, scheme);
    Look l;
    l.symbol = isRefine_ ? QStringLiteral("arrow.triangle.2.circlepath") : QStringLiteral("wand.and.stars");
    l.symbolFont = brandFont(9.5, FontWeight::Bold);
    l.text = isRefine_ ? QStringLiteral("Refine") : QStringLiteral("Improve");
    l.textFont = brandFont(11, FontWeight::Semibold);
    l.foreground = c;
    l.spacing = 5;
    l.padding = QMarginsF(10, 5, 10, 5);
    l.fill = theme::withOpacity(c, 0.13);
    l.border = theme::withOpacity(c, 0.30);
    return l;
}

}  // namespace corvane
