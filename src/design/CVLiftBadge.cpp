/*
 * Feeds a percentage and an arrow symbol to the capsule base. setPct refreshes the accessible
 * name, size and picture together, since the number of digits changes the width.
 */
#include "design/CVLiftBadge.h"

#include "design/BrandFont.h"

namespace corvane {

CVLiftBadge::CVLiftBadge(qint64 pct, QWidget* parent) : CVCapsuleBadge(parent) { setPct(pct); }

void CVLiftBadge::setPct(qint64 pct) {
    pct_ = pct;
    setAccessibleName(text(pct));
    updateGeometry();
    update();
}

QString CVLiftBadge::text(qint64 pct) { return QString::number(pct) + QLatin1Char('%'); }

CVCapsuleBadge::Look CVLiftBadge::look(ColorScheme scheme) const {
    // One scheme-dependent green colours arrow and text, and at 0.13 opacity the fill.
    const QColor green = theme::systemGreen(scheme);
    Look l;
    l.symbol = QStringLiteral("arrow.up.right");
    l.symbolFont = scaledBrandFont(8, FontWeight::Bold);
    l.text = text(pct_);
    l.textFont = scaledBrandFont(11, FontWeight::Semibold);
    l.foreground = green;
    l.spacing = 2;
    l.padding = QMarginsF(6, 2, 6, 2);
    l.fill = theme::withOpacity(green, 0.13);
    return l;
}

}  // namespace corvane
