/*
 * Gives CVSurface an opaque fill and a rounded shape to paint behind a modal sheet.
 */
#include "design/CVSolidModalSlabStyle.h"

namespace corvane {

CVSolidModalSlabStyle::CVSolidModalSlabStyle(qreal cornerRadius, QWidget* parent)
    : CVSurface(parent), cornerRadius_(cornerRadius) {
    updateMargins(0);
}

void CVSolidModalSlabStyle::setCornerRadius(qreal radius) {
    cornerRadius_ = radius;
    update();
}

QPainterPath CVSolidModalSlabStyle::shape(const QRectF& rect) const {
    return theme::continuousRoundedRect(rect, cornerRadius_);
}

CVSurface::Look CVSolidModalSlabStyle::look(ColorScheme scheme) const {
    const bool dark = scheme == ColorScheme::Dark;
    Look look;
    look.fill = dark ? QColor(28, 30, 36) : QColor(255, 255, 255);
    look.border = theme::neutral(scheme, 0.08, 0.07);
    look.borderInside = true;
    // Blur and offset are the same in both schemes and only the colour differs. They determine the
    // margins, which are computed once in the constructor.
    look.shadow = Shadow{theme::black(dark ? 0.42 : 0.12), 24, QPointF(0, 12)};
    return look;
}

}  // namespace corvane
