/*
 * Supplies the outline and colours of a card, while the CVSurface base holds the content layout.
 * Padding changes go through updateMargins because they move the content; the radius is read when
 * shape is called, so a repaint is enough.
 */
#include "design/CVCardStyle.h"

namespace corvane {

CVCardStyle::CVCardStyle(qreal padding, qreal radius, QWidget* parent)
    : CVSurface(parent), padding_(padding), radius_(radius) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    contentLayout()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    updateMargins(padding_);
}

void CVCardStyle::setPadding(qreal padding) {
    padding_ = padding;
    updateMargins(padding_);
}

void CVCardStyle::setRadius(qreal radius) {
    radius_ = radius;
    update();
}

QPainterPath CVCardStyle::shape(const QRectF& rect) const { return theme::continuousRoundedRect(rect, radius_); }

CVSurface::Look CVCardStyle::look(ColorScheme scheme) const {
    Look look;
    look.fill = scheme == ColorScheme::Dark ? theme::white(0.045) : theme::white(0.74);
    look.border = theme::neutral(scheme, 0.06, 0.06);
    // Centres the stroke on the outline instead of keeping it within.
    look.borderInside = false;
    return look;
}

}  // namespace corvane
